// A child process for the settings tests: writes the settings the menu and the
// tuning panel write, round after round, flushing each round to disk and then
// printing its number, until it is killed.
#include "Settings.h"
#include "SettingsRounds.h"

#include <QCoreApplication>

#include <cstdio>

using namespace quilvaron::test;

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Veltragonics"));
    QCoreApplication::setApplicationName(QStringLiteral("quilvaron"));
    quilvaron::Settings settings(nullptr, QStringLiteral("quilvaron"));
    int first = 1;
    if (argc > 1)
        first = QByteArray(argv[1]).toInt();
    for (int round = first;; ++round) {
        settings.setRing(ringOfRound(round));
        settings.setVizStyle(vizOfRound(round));
        settings.setGradientId(gradientOfRound(round));
        settings.setWelcomeAtStartup(welcomeOfRound(round)); // flushes the store at once
        std::printf("%d\n", round);
        std::fflush(stdout);
    }
}
