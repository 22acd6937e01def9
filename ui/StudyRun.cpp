// SPDX-License-Identifier: MIT
#include "StudyRun.h"

#include <QMetaObject>

#include <exception>
#include <utility>

StudyRun::StudyRun(QObject* parent) : QObject(parent) {}

StudyRun::~StudyRun() {
    Cancel();
    Join();
}

void StudyRun::Join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

bool StudyRun::Start(const vostrel::sim::MonteCarloConfig& config, Done done, Failed failed) {
    if (running_) {
        return false;
    }
    // The thread of the study before has handed its result over and is ending.
    Join();
    cancel_ = false;
    spins_ = 0;
    total_ = config.games * config.spinsPerGame; // both bounded: no wrap
    const std::uint64_t generation = ++generation_;
    running_ = true;
    // Whatever the thread hands back comes through the event loop, so that the window reads it
    // on its own thread; a study cancelled meanwhile has a newer generation and is dropped.
    const auto hand = [this, generation](std::function<void()> f) {
        QMetaObject::invokeMethod(
            this,
            [this, generation, f = std::move(f)] {
                if (generation != generation_ || !running_) {
                    return;
                }
                running_ = false;
                Join();
                f();
            },
            Qt::QueuedConnection);
    };
    thread_ = std::thread([this, config, hand, done = std::move(done), failed = std::move(failed)] {
        try {
            auto result = std::make_shared<const vostrel::sim::MonteCarloResult>(
                vostrel::sim::RunMonteCarlo(config, &spins_, &cancel_));
            hand([done, result] { done(result); });
        } catch (const vostrel::RunCancelled&) {
            // Cancel() waits for this thread and wants nothing of it.
        } catch (const std::exception& e) {
            hand([failed, message = QString::fromStdString(e.what())] { failed(message); });
        }
    });
    return true;
}

void StudyRun::Cancel() {
    if (!running_) {
        return;
    }
    cancel_ = true;
    Join();
    running_ = false;
    ++generation_;
}

double StudyRun::Progress() const {
    if (total_ == 0) {
        return 0;
    }
    const std::uint64_t done = spins_.load(std::memory_order_relaxed);
    return done >= total_ ? 1.0 : static_cast<double>(done) / static_cast<double>(total_);
}
