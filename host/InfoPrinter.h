// SPDX-License-Identifier: ISC
// `kelvorn info`: what a host learns about a plug-in: its identity, its
// programs and its parameters with names, values, display texts and labels
// for the current program, as text or as JSON. For Kelvorn, delays are also
// given in samples. Main thread only.
#pragma once

#include <ostream>
#include <string>

class HostedPlugin;

// sampleRate: the rate the plug-in was told, at which it shows its delays.
void printInfo(HostedPlugin& plugin, const std::string& modulePath, double sampleRate, std::ostream& out);
void printInfoJson(HostedPlugin& plugin, const std::string& modulePath, double sampleRate, std::ostream& out);

// The four characters of a unique ID, or "" when they are not printable.
std::string fourChars(int id);
