#pragma once
// The product's schedules (the retry waits and socket time-outs of a stream,
// the silence after which a device source counts as lost, the recorder SDK's
// reconnection interval, the pace of a device playback) run on real time. A
// test that checks what a schedule leads to, not how long it takes, speeds
// them all up by one factor: QUILLET_SCHEDULE_SCALE in the environment, a
// number from 0.01 to 1 (e.g. "0.1"), set before the run starts. Unset or
// not such a number, every duration is the product's own.
//
// Any thread. The environment is read at every call (a run reads its
// durations when it starts), so a test sets the variable before it creates
// the run and clears it after the run has ended.
#include <cstdint>

// Exported from the shared common library, so every library of a process
// reads the same factor.
#define QUILLET_SCHEDULE_API __attribute__((visibility("default")))

// The factor in force: 1 unless the environment sets another.
QUILLET_SCHEDULE_API double ScheduleScale();

// ms on the schedule's clock: ms times the factor, at least 1 when ms > 0.
QUILLET_SCHEDULE_API int64_t ScheduleMs(int64_t ms);
