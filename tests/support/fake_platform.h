// The platform for headless tests: boxes are recorded instead of shown,
// countdowns run on a clock the test moves on, and a fatal error prints its
// box on stderr before the process ends (death tests read it there).
#pragma once

#include "runtime/platform.h"

#include <QString>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace testing_support {

class FakePlatform : public form::Platform {
public:
    struct Box {
        QString text;
        QString title;
        QWindow* front;
    };

    void showMessageBox(const QString& text, const QString& title, QWindow* front) override
    {
        boxes.push_back({text, title, front});
        if (whileBoxIsOpen)
            whileBoxIsOpen();
    }
    void showFatalError(const QString& title, const QString& text) override
    {
        fatalErrorText = text;
        std::fprintf(stderr, "[%s] %s", title.toUtf8().constData(), text.toUtf8().constData());
        if (whileFatalBoxIsOpen)
            whileFatalBoxIsOpen();
    }
    [[noreturn]] void endProcess(int exitCode) override
    {
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
    // The report then comes where the runtime next looks for it: the tests
    // hold no deadline and wake no loop.
    void fatalReportPending() override { ++fatalReportsPending; }

    std::unique_ptr<form::Countdown> startCountdown(int periodMs, std::function<void()> elapsed) override
    {
        const std::uint64_t id = ++m_lastId;
        m_countdowns.push_back({id, periodMs, m_now + std::uint64_t(periodMs), std::move(elapsed)});
        return std::make_unique<Handle>(*this, id);
    }
    int doubleClickInterval() const override { return 400; }
    int doubleClickDistance() const override { return 4; }

    // Moves the clock on, running every countdown that falls due, in order.
    void advance(std::uint64_t milliseconds)
    {
        const std::uint64_t until = m_now + milliseconds;
        for (;;) {
            auto due = std::min_element(m_countdowns.begin(), m_countdowns.end(),
                                        [](const Entry& a, const Entry& b) { return a.due < b.due; });
            if (due == m_countdowns.end() || due->due > until)
                break;
            m_now = due->due;
            due->due += std::uint64_t(due->period);
            // The callback may stop or start countdowns: call a copy.
            const std::function<void()> elapsed = due->elapsed;
            elapsed();
        }
        m_now = until;
    }
    std::size_t runningCountdowns() const { return m_countdowns.size(); }

    std::vector<Box> boxes;
    std::function<void()> whileBoxIsOpen;
    std::function<void()> whileFatalBoxIsOpen;
    QString fatalErrorText; // the fatal-error box's, once it has been shown
    int fatalReportsPending = 0;

private:
    struct Entry {
        std::uint64_t id;
        int period;
        std::uint64_t due;
        std::function<void()> elapsed;
    };
    class Handle : public form::Countdown {
    public:
        Handle(FakePlatform& platform, std::uint64_t id) : m_platform(platform), m_id(id) {}
        ~Handle() override
        {
            std::erase_if(m_platform.m_countdowns, [this](const Entry& e) { return e.id == m_id; });
        }

    private:
        FakePlatform& m_platform;
        std::uint64_t m_id;
    };

    std::vector<Entry> m_countdowns;
    std::uint64_t m_now = 0;
    std::uint64_t m_lastId = 0;
};

} // namespace testing_support
