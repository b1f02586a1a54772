/*
 * Keeps the user's choices and the visualiser parameters in one QSettings store, with no second
 * copy in members: getters read the store with a default, and setters write to it. Single values
 * have a key constant each, while parameter groups are described by tables that readFields and
 * writeFields walk. Where a setter has a signal, it emits after writing, so a listener that reads
 * back gets the new value. Before the store is opened, storeFormat checks the files behind it and
 * may choose a format that saves nothing.
 */
#include "Settings.h"

#include "Palette.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <array>
#include <cstdint>

namespace quilvaron {
namespace {

// These strings are what is kept on disk: changing one makes the value saved under the old key
// unreachable, and the setting falls back to its default.
const QString gradientKey = QStringLiteral("appearance/gradient");
const QString visualiserKey = QStringLiteral("appearance/visualiser");
const QString compactKey = QStringLiteral("appearance/compact");
const QString inputEnabledKey = QStringLiteral("audio/inputEnabled");
const QString sourceDeviceUidKey = QStringLiteral("audio/sourceDeviceUid");
const QString halfRateKey = QStringLiteral("power/halfRateOnBattery");
const QString notchAutoHideKey = QStringLiteral("notch/autoHide");
const QString usePanelKey = QStringLiteral("notch/usePanel");
const QString welcomeShownKey = QStringLiteral("app/welcomeShown");
const QString welcomeAtStartupKey = QStringLiteral("app/welcomeAtStartup");

// Names the store for QSettings and the folder that storeFormat checks. Both have to use the same
// text, or the check would look at other files than the ones opened.
const QString organization = QStringLiteral("Veltragonics");

// The store of a run whose settings file cannot be used: read as empty, never
// written, so the run works on the defaults and what it sets in memory.
bool readNothing(QIODevice&, QSettings::SettingsMap&)
{
    return true;
}

bool writeNothing(QIODevice&, const QSettings::SettingsMap&)
{
    return false;
}

// A run killed while it took the store's lock can leave the lock file empty
// (made, but not yet stamped with its owner), and the next write would wait
// half a minute for it to turn stale. An empty lock left for more than a
// second is such a one.
void removeAbandonedLock(const QString& storePath)
{
    const QFileInfo lock(storePath + QStringLiteral(".lock"));
    // The age limit protects a lock that another run is making right now: one that is 300 ms old
    // is left alone, one of 1.5 s is removed. A lock with content has an owner's stamp and is not
    // touched here.
    if (lock.isFile() && !lock.isSymLink() && lock.size() == 0
        && lock.lastModified().msecsTo(QDateTime::currentDateTime()) > 1000)
        QFile::remove(lock.filePath());
}

// One stored field of a parameter group: its key below the group's prefix and
// the member it fills (exactly one of the three pointers is set).
template <typename Group>
struct StoredField {
    const char* name;
    // A null pointer means that the field is not of this type. readFields and writeFields test
    // int, then double, and take bool for granted when both are null.
    std::int32_t Group::*intMember = nullptr;
    double Group::*doubleMember = nullptr;
    bool Group::*boolMember = nullptr;
};

// The three overloads pick the pointer to fill from the member's type, so a table row only names
// the key and the member. A member that is not a 32-bit integer, a double or a bool matches none
// of them and does not compile.
template <typename Group>
constexpr StoredField<Group> stored(const char* name, std::int32_t Group::*member)
{
    return {name, member, nullptr, nullptr};
}

template <typename Group>
constexpr StoredField<Group> stored(const char* name, double Group::*member)
{
    return {name, nullptr, member, nullptr};
}

template <typename Group>
constexpr StoredField<Group> stored(const char* name, bool Group::*member)
{
    return {name, nullptr, nullptr, member};
}

// The keys of each group in the order the setters write them. Fields missing
// here are never stored and always read as their defaults.
using Strands = RenderStyle::Strands;
// The array's length is deduced, so a field added as a row here is read, written and reset with no
// further change. The key text is the stored form and need not follow a renaming of the member.
constexpr std::array strandsFields{
    stored("count", &Strands::count),
    stored("radius", &Strands::radius),
    stored("thicknessPt", &Strands::thicknessPt),
    stored("fill", &Strands::fill),
    stored("tiltDegrees", &Strands::tiltDegrees),
    stored("twists", &Strands::twists),
    stored("spinRate", &Strands::spinRate),
    stored("opacity", &Strands::opacity),
    stored("audioGain", &Strands::audioGain),
};

using Ridge = RenderStyle::Ridge;
constexpr std::array ridgeFields{
    stored("rows", &Ridge::rows),
    stored("subdivision", &Ridge::subdivision),
    stored("columnStride", &Ridge::columnStride),
    stored("depth", &Ridge::depth),
    stored("amplitude", &Ridge::amplitude),
    stored("lineWidthPt", &Ridge::lineWidthPt),
};

using Lines = RenderStyle::Lines;
constexpr std::array linesFields{
    stored("count", &Lines::count),
    stored("widthPt", &Lines::widthPt),
    stored("verticalInset", &Lines::verticalInset),
    stored("heightResponse", &Lines::heightResponse),
    stored("floorLevel", &Lines::floorLevel),
    stored("gamma", &Lines::gamma),
    stored("attack", &Lines::attack),
    stored("release", &Lines::release),
};

using Mirror = RenderStyle::Mirror;
constexpr std::array mirrorFields{
    stored("count", &Mirror::count),
    stored("widthPt", &Mirror::widthPt),
    stored("verticalInset", &Mirror::verticalInset),
    stored("stiffness", &Mirror::stiffness),
    stored("damping", &Mirror::damping),
    stored("minHalfPt", &Mirror::minHalfPt),
};

using Ring = RenderStyle::Ring;
constexpr std::array ringFields{
    stored("segments", &Ring::segments),
    stored("baseRadius", &Ring::baseRadius),
    stored("reach", &Ring::reach),
    stored("lineWidthPt", &Ring::lineWidthPt),
    stored("separation", &Ring::separation),
    stored("constantOffset", &Ring::constantOffset),
    stored("fillOpacity", &Ring::fillOpacity),
    stored("margin", &Ring::margin),
    stored("layerOpacity", &Ring::layerOpacity),
    stored("stiffness", &Ring::stiffness),
    stored("damping", &Ring::damping),
};

using Bloom = RenderStyle::Bloom;
// One table serves the glow of every look; what keeps the looks apart is the prefix from
// bloomPrefix.
constexpr std::array bloomFields{
    stored("enabled", &Bloom::enabled),
    stored("threshold", &Bloom::threshold),
    stored("knee", &Bloom::knee),
    stored("intensity", &Bloom::intensity),
    stored("radius", &Bloom::radius),
    stored("dispersion", &Bloom::dispersion),
    stored("radialBlur", &Bloom::radialBlur),
    stored("rayLength", &Bloom::rayLength),
    stored("rayDecay", &Bloom::rayDecay),
};

// The prefix "strands" and the name "count" give "strands/count". QSettings treats the slash as a
// group divider, which lets a whole group be removed by its prefix.
QString fieldKey(const QString& prefix, const char* name)
{
    return prefix + QLatin1Char('/') + QLatin1String(name);
}

// Replaces each field that has a key by its stored value, read with the
// field's current value as the default.
template <typename Group, std::size_t N>
Group readFields(const QSettings& store, const QString& prefix, const std::array<StoredField<Group>, N>& fields,
                 Group group)
{
    for (const StoredField<Group>& field : fields) {
        // A missing key leaves the field as it came in, so a partly stored group is filled up from
        // the caller's defaults. A stored value is not checked against a range here, and text that
        // is not a number converts to 0.
        const QString key = fieldKey(prefix, field.name);
        if (field.intMember)
            group.*field.intMember = store.value(key, group.*field.intMember).toInt();
        else if (field.doubleMember)
            group.*field.doubleMember = store.value(key, group.*field.doubleMember).toDouble();
        else
            group.*field.boolMember = store.value(key, group.*field.boolMember).toBool();
    }
    return group;
}

// Writes each field in the table, including those equal to their defaults. From then on the stored
// values win, even if the defaults in RenderStyle change later.
template <typename Group, std::size_t N>
void writeFields(QSettings& store, const QString& prefix, const std::array<StoredField<Group>, N>& fields,
                 const Group& group)
{
    for (const StoredField<Group>& field : fields) {
        const QString key = fieldKey(prefix, field.name);
        if (field.intMember)
            store.setValue(key, group.*field.intMember);
        else if (field.doubleMember)
            store.setValue(key, group.*field.doubleMember);
        else
            store.setValue(key, group.*field.boolMember);
    }
}

// For the look "ring" the knee ends up under "bloom/ring/knee".
QString bloomPrefix(const QString& look)
{
    return QStringLiteral("bloom/") + look;
}

} // namespace

// The native per-user store, unless one of the files it reads (the
// application's and the organisation's) is something other than a regular
// file: reading a FIFO would block start-up, a device would never end, and
// writing would replace it. Said once a run for each such file.
QSettings::Format Settings::storeFormat(const QString& applicationName)
{
    // Static, so the warning is not repeated when another Settings is made in the same run.
    static QStringList told;
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' + organization;
    for (const QString& path : {folder + u'/' + applicationName + QStringLiteral(".conf"),
                                folder + QStringLiteral(".conf")}) {
        const QFileInfo file(path);
        // A missing file is fine, as on a first run. Both tests follow symbolic links, so a link
        // to a regular file passes as well.
        if (file.exists() && !file.isFile()) {
            if (!told.contains(path)) {
                told.append(path);
                qWarning("quilvaron: %s is not a regular file; the settings of this run are not saved",
                         qPrintable(QDir::toNativeSeparators(path)));
            }
            // Registered once and reused, because each registerFormat call takes another of the
            // limited number of custom formats that Qt offers.
            static const QSettings::Format unsaved =
                QSettings::registerFormat(QStringLiteral("unsaved"), readNothing, writeNothing);
            return unsaved;
        }
    }
    // Reached only when both paths passed the check. Just the application's own file gets this
    // treatment, as it is the one that is written.
    removeAbandonedLock(folder + u'/' + applicationName + QStringLiteral(".conf"));
    return QSettings::NativeFormat;
}

// storeFormat runs inside the initialiser, so the file check and the removal of a stale lock are
// done before QSettings opens anything.
Settings::Settings(QObject* parent, const QString& applicationName)
    : QObject(parent)
    , store(storeFormat(applicationName), QSettings::UserScope, organization, applicationName)
{
}

// QSettings writes out changes that are still pending when the store member is destroyed.
Settings::~Settings() = default;

// Returns the stored id as it is, without checking that a preset of that name still exists.
QString Settings::gradientId() const
{
    return store.value(gradientKey, Palette::defaultId()).toString();
}

void Settings::setGradientId(const QString& id)
{
    // Compared with the effective value, default included: choosing the default preset on a fresh
    // store writes nothing and emits nothing. Stopping here also keeps a listener that sets the
    // same value again from going round in a loop.
    if (id == gradientId())
        return;
    store.setValue(gradientKey, id);
    emit gradientIdChanged(id);
}

QString Settings::vizStyle() const
{
    // The fallback is the same look that the menu checks for an empty id.
    return store.value(visualiserKey, QStringLiteral("bars")).toString();
}

void Settings::setVizStyle(const QString& id)
{
    if (id == vizStyle())
        return;
    store.setValue(visualiserKey, id);
    emit vizStyleChanged(id);
}

bool Settings::compact() const
{
    return store.value(compactKey, false).toBool();
}

void Settings::setCompact(bool compact)
{
    if (compact == this->compact())
        return;
    store.setValue(compactKey, compact);
    emit compactChanged(compact);
}

bool Settings::inputEnabled() const
{
    return store.value(inputEnabledKey, true).toBool();
}

// Has no signal, unlike its neighbours, so whoever changes this must also pass the change on to
// the capture.
void Settings::setInputEnabled(bool enabled)
{
    if (enabled != inputEnabled())
        store.setValue(inputEnabledKey, enabled);
}

QString Settings::sourceDeviceUid() const
{
    // An empty uid means all system audio, not a missing choice.
    return store.value(sourceDeviceUidKey, QString()).toString();
}

void Settings::setSourceDeviceUid(const QString& uid)
{
    if (uid == sourceDeviceUid())
        return;
    store.setValue(sourceDeviceUidKey, uid);
    emit sourceDeviceUidChanged(uid);
}

bool Settings::halfRateOnBattery() const
{
    return store.value(halfRateKey, true).toBool();
}

// Writes without comparing and emits nothing; the new value is seen the next time
// halfRateOnBattery is called.
void Settings::setHalfRateOnBattery(bool enabled)
{
    store.setValue(halfRateKey, enabled);
}

bool Settings::notchAutoHide() const
{
    return store.value(notchAutoHideKey, true).toBool();
}

void Settings::setNotchAutoHide(bool enabled)
{
    if (enabled == notchAutoHide())
        return;
    store.setValue(notchAutoHideKey, enabled);
    emit notchAutoHideChanged(enabled);
}

bool Settings::useNotchPanel() const
{
    return store.value(usePanelKey, true).toBool();
}

void Settings::setUseNotchPanel(bool enabled)
{
    if (enabled == useNotchPanel())
        return;
    store.setValue(usePanelKey, enabled);
    emit useNotchPanelChanged(enabled);
}

bool Settings::welcomeShown() const
{
    return store.value(welcomeShownKey, false).toBool();
}

void Settings::setWelcomeShown()
{
    store.setValue(welcomeShownKey, true);
    // Written out at once instead of at the next event loop turn, so that the welcome still counts
    // as shown if the run ends abruptly soon after.
    store.sync();
}

bool Settings::welcomeAtStartup() const
{
    return store.value(welcomeAtStartupKey, true).toBool();
}

void Settings::setWelcomeAtStartup(bool on)
{
    if (on == welcomeAtStartup())
        return;
    store.setValue(welcomeAtStartupKey, on);
    // Saved to disk before listeners hear of it, since the value matters only at the next start.
    store.sync();
    emit welcomeAtStartupChanged(on);
}

RenderStyle::Strands Settings::strands() const
{
    // Starts from a default-constructed group, so members without a table row come back with the
    // values RenderStyle gives them. The store is read on each call; a caller that draws often
    // should keep the result.
    return readFields(store, QStringLiteral("strands"), strandsFields, RenderStyle::Strands{});
}

void Settings::setStrands(const RenderStyle::Strands& strands)
{
    writeFields(store, QStringLiteral("strands"), strandsFields, strands);
    // Emitted once after the last field, so a listener does not see a half-written group. There is
    // no comparison first: setting equal parameters still signals.
    emit visualiserParametersChanged();
}

RenderStyle::Ridge Settings::ridge() const
{
    return readFields(store, QStringLiteral("ridge"), ridgeFields, RenderStyle::Ridge{});
}

void Settings::setRidge(const RenderStyle::Ridge& ridge)
{
    // The signal does not say which group changed, so a listener has to read again whichever
    // groups it uses.
    writeFields(store, QStringLiteral("ridge"), ridgeFields, ridge);
    emit visualiserParametersChanged();
}

RenderStyle::Lines Settings::lines() const
{
    return readFields(store, QStringLiteral("lines"), linesFields, RenderStyle::Lines{});
}

void Settings::setLines(const RenderStyle::Lines& lines)
{
    writeFields(store, QStringLiteral("lines"), linesFields, lines);
    emit visualiserParametersChanged();
}

RenderStyle::Mirror Settings::mirror() const
{
    return readFields(store, QStringLiteral("mirror"), mirrorFields, RenderStyle::Mirror{});
}

void Settings::setMirror(const RenderStyle::Mirror& mirror)
{
    writeFields(store, QStringLiteral("mirror"), mirrorFields, mirror);
    emit visualiserParametersChanged();
}

RenderStyle::Ring Settings::ring() const
{
    return readFields(store, QStringLiteral("ring"), ringFields, RenderStyle::Ring{});
}

void Settings::setRing(const RenderStyle::Ring& ring)
{
    writeFields(store, QStringLiteral("ring"), ringFields, ring);
    emit visualiserParametersChanged();
}

// The caller supplies the defaults because they can differ from look to look, whereas the other
// groups take theirs from the struct itself.
RenderStyle::Bloom Settings::bloom(const QString& look, const RenderStyle::Bloom& defaults) const
{
    return readFields(store, bloomPrefix(look), bloomFields, defaults);
}

void Settings::setBloom(const QString& look, const RenderStyle::Bloom& bloom)
{
    writeFields(store, bloomPrefix(look), bloomFields, bloom);
    emit visualiserParametersChanged();
}

void Settings::resetVisualiserParameters()
{
    // Each entry removes the keys below it, so "bloom" clears the glow of all looks at once. A new
    // parameter group has to be added here, or a reset would leave its values stored. The chosen
    // look and preset lie under "appearance" and are kept.
    const QStringList groups{QStringLiteral("strands"), QStringLiteral("ridge"), QStringLiteral("lines"),
                             QStringLiteral("mirror"), QStringLiteral("ring"), QStringLiteral("bloom")};
    for (const QString& group : groups)
        store.remove(group);
    // One signal for the whole reset, sent when the getters already return defaults.
    emit visualiserParametersChanged();
}

} // namespace quilvaron
