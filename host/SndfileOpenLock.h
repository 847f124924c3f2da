// SPDX-License-Identifier: ISC
// libsndfile keeps the error of a failed open, and the text sf_strerror(NULL)
// gives for it, in one place for the whole process: jobs on several threads
// hold this lock from an open to reading why it failed. Any thread.
#pragma once

#include <mutex>

std::mutex& sndfileOpenLock();
