/*
 * Splits a form body at "&" and each piece at its first "=", then hands the decoded halves to a
 * callback; parseForm() and fieldNames() differ only in what they keep.
 */
#include "FormReader.h"

#include <QByteArray>
#include <QList>

namespace quilvaron::test {
namespace {

template <class Each>
void forEachField(const std::string& body, Each each)
{
    for (const QByteArray& pair : QByteArray::fromStdString(body).split('&')) {
        const qsizetype equals = pair.indexOf('=');
        const QByteArray name = equals < 0 ? pair : pair.left(equals);
        const QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
        // Decoded only after the splitting, so an encoded "%26" or "%3D" inside a value cannot end
        // the field early.
        each(QByteArray::fromPercentEncoding(name).toStdString(), QByteArray::fromPercentEncoding(value).toStdString());
    }
}

} // namespace

std::map<std::string, std::string> parseForm(const std::string& body)
{
    std::map<std::string, std::string> fields;
    // A repeated name keeps its last value.
    forEachField(body, [&](const std::string& name, const std::string& value) { fields[name] = value; });
    return fields;
}

std::string fieldNames(const std::string& body)
{
    std::string names;
    forEachField(body, [&](const std::string& name, const std::string&) {
        names += names.empty() ? name : "," + name;
    });
    return names;
}

} // namespace quilvaron::test
