// SPDX-License-Identifier: MIT
#pragma once
// A study played on worker threads apart from the window: its progress, its cancel, and its
// result handed to the window's thread.

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "MonteCarlo.h"

class StudyRun : public QObject {
    Q_OBJECT

  public:
    using Done = std::function<void(std::shared_ptr<const vostrel::sim::MonteCarloResult>)>;
    using Failed = std::function<void(const QString& message)>;

    explicit StudyRun(QObject* parent = nullptr);
    // Cancels a study still running.
    ~StudyRun() override;
    StudyRun(const StudyRun&) = delete;
    StudyRun& operator=(const StudyRun&) = delete;

    // Starts playing config on its threads; false while another study runs. done or failed is
    // called later on this object's thread, unless the study is cancelled first.
    bool Start(const vostrel::sim::MonteCarloConfig& config, Done done, Failed failed);
    // Stops the study and waits until its threads have ended (each within one report of its
    // games); neither callback of it is called after this.
    void Cancel();
    bool Running() const { return running_; }
    // The share 0..1 of the study's spins played so far.
    double Progress() const;

  private:
    void Join();

    std::thread thread_;
    std::atomic<bool> cancel_{false};
    std::atomic<std::uint64_t> spins_{0};
    std::uint64_t total_ = 0;
    // Each study's number: a result that arrives for an earlier one is dropped.
    std::uint64_t generation_ = 0;
    bool running_ = false;
};
