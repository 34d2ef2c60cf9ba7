#pragma once

#include <QProcess>
#include <memory>
#include <vector>

/// Keeps the machine's processors busy for as long as it lives: `loops` shell loops that never
/// sleep, as another program compiling beside the reader would. They end with it.
class BusyCores {
public:
    explicit BusyCores(int loops) {
        for (int i = 0; i < loops; ++i) {
            auto loop = std::make_unique<QProcess>();
            loop->start(QStringLiteral("sh"),
                        {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
            loop->waitForStarted();
            m_loops.push_back(std::move(loop));
        }
    }
    ~BusyCores() {
        for (auto& loop : m_loops) {
            loop->kill();
            loop->waitForFinished();
        }
    }
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;

private:
    std::vector<std::unique_ptr<QProcess>> m_loops;
};
