// SPDX-License-Identifier: ISC
// The kinds of failure the command reports: a single line for stderr that
// names the problem. HostError is a failed job (exit status 1); UsageError is
// a command line that asks for something malformed or impossible (exit
// status 2). Thrown on the thread of the job that fails (and carried to the main
// thread by the batch), never from processing.
#pragma once

#include <stdexcept>
#include <string>

class HostError : public std::runtime_error {
public:
    explicit HostError(const std::string& message) : std::runtime_error(message) {}
};

// The reader of a pipe or socket went away (EPIPE): the command ends as
// SIGPIPE would end it, quietly with status 141, as pipelines expect.
class BrokenPipe : public HostError {
public:
    BrokenPipe() : HostError("the reader of the output went away") {}
};

class UsageError : public HostError {
public:
    explicit UsageError(const std::string& message) : HostError(message) {}
};
