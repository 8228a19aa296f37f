#pragma once
// The floors the benchmarks measure against: the raw cost of reading the same
// /proc files with a bare loop.

namespace benchsupport {

int CountProcesses();
// Each process's stat read once, its exe link read once.
void BareStatAndExe();
// The same, and its cgroup file read once: what the console program's
// process list reads, which names each process's unit and container.
void BareStatExeAndCgroup();
// Every process's maps read once, to the end.
void BareMaps();

} // namespace benchsupport
