/*
 * Moves the user folders before QApplication exists, so Qt starts up with the private ones, then
 * runs the tests.
 */
#include "TestEnvironment.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    quilvaron::test::isolateUserFolders();
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Veltragonics"));
    QApplication::setApplicationName(QStringLiteral("quilvaron"));
    return RUN_ALL_TESTS();
}
