#pragma once

#include "viewer/EngineStart.h"

#include <QApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

#include <functional>
#include <vector>

/// What a test program keeps for all its tests (a shared window) and lets go once they have
/// run, while the application and the engine still exist.
inline std::vector<std::function<void()>>& afterAllTests() {
    static std::vector<std::function<void()>> steps;
    return steps;
}

/// main() of a test that needs widgets and the web engine: the engine's sandbox is turned off
/// only when the tests run as root, where it cannot start. Each test program has settings and
/// caches of its own, so programs running side by side never see each other's files.
#define PAGOLIN_ENGINE_TEST_MAIN(TestClass)                                                        \
    int main(int argc, char* argv[]) {                                                             \
        prepareEngine();                                                                           \
        QApplication app(argc, argv);                                                              \
        forgetStartupChoices();                                                                    \
        app.setApplicationName(QStringLiteral("Pagolin-") +                                        \
                               QFileInfo(QString::fromLocal8Bit(argv[0])).fileName());             \
        QStandardPaths::setTestModeEnabled(true);                                                  \
        TestClass test;                                                                            \
        const int result = QTest::qExec(&test, argc, argv);                                        \
        for (const auto& step : afterAllTests())                                                   \
            step();                                                                                \
        return result;                                                                             \
    }
