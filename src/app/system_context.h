#pragma once

#include "app/job_runner.h"
#include "programming/programming_context.h"
#include "update/update_context.h"

#include <chrono>
#include <functional>
#include <string>

// The context of the whole system, free of any window toolkit: its settings, device, programming and update
// parts, and the runner of its jobs. A front-end (the window, later the terminal) owns it, implements
// IToolWindow, attaches itself, and turns the user's requests into the calls below; it holds no job logic.
class CSystemContext final : public CProgrammingContext, public CUpdateContext {
public:
    CSystemContext();
    // Stops a job that still runs; the front-end has detached itself (or closed its calls) before.
    ~CSystemContext() override;

    // What the context asks of the system; tests put their own in place.
    struct SystemHooks {
        std::function<std::string()> programFolder;
        std::function<std::string()> systemLanguage;
        std::function<int(CSystemContext&)> discoverDevice;
        std::function<int(CSystemContext&)> installDriver;
        std::function<bool(CSystemContext&)> createCommLog;
        // The jobs, run on the worker thread.
        std::function<void(CSystemContext&)> programmingJob;
        std::function<void(CSystemContext&)> updateJob;
    };
    SystemHooks m_hooks;

    // Start-up in the window's order: language, program folder, versions (with their status line) and
    // fonts; the front-end lays out its controls; then LoadDeviceAndSite.
    void LoadStartSettings();
    // Discovery (with the driver when needed), site and communication log; false when the log cannot be
    // created, which the front-end reports.
    bool LoadDeviceAndSite();
    // Discovery, and the driver installation when no port or no device was found.
    void FindOrInstall();

    // The programming button: discovery, then the job when a port was found (true), else the user is told.
    // False as well while a job is still ending.
    bool RequestProgramming();
    // The update button: versions read again, then the update worker. False while a job is still ending.
    bool RequestUpdate();
    // A job's worker is alive (it may have given the buttons back already).
    bool JobActive() const { return m_jobRunner.Running(); }
    // Asks a running job to stop and waits for its worker.
    void StopJob() { m_jobRunner.Stop(); }
    // As StopJob, waiting at most `bound` (the session is ending); true when no job is left running.
    bool StopJobWithin(std::chrono::milliseconds bound) { return m_jobRunner.StopWithin(bound); }

private:
    void JobEnded();

    CJobRunner m_jobRunner{*this};
};
