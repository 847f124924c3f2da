// SPDX-License-Identifier: ISC
// The kinds of failure the command reports: a single line for stderr that
// names the problem. HostError is a failed job (exit status 1); UsageError is
// a command line that asks for something malformed or impossible (exit
// status 2). Thrown on the main thread only, never from processing.
#pragma once

#include <stdexcept>
#include <string>

class HostError : public std::runtime_error {
public:
    explicit HostError(const std::string& message) : std::runtime_error(message) {}
};

class UsageError : public HostError {
public:
    explicit UsageError(const std::string& message) : HostError(message) {}
};
