#pragma once

// Marks on the way from launch to the first page, logged under tessarine.startup
// (QT_LOGGING_RULES="tessarine.startup.debug=true") in milliseconds since main()
// began, with the processor time of the interface thread and of the whole process so far;
// the first mark also tells how long the process ran before main().
// Interface thread only.
namespace StartupTimeline {

void Start();
// Logs `step` once per process, however often it is reached.
void Mark(const char* step);

} // namespace StartupTimeline
