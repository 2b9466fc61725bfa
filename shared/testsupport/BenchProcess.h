// What the benchmarks that run peers beside the program share: processor time, pinning the
// process (and the peers it starts) to some of its processors, and a peer run over many files
// with xargs, several processes at a time.
#pragma once

#include <QStringList>

namespace testsupport
{
/// Seconds of processor time of this process (`children`: of its ended children).
double ProcessorSeconds(bool children = false);

/// Pins this process and what it starts to the first `count` of the processors it was allowed
/// when first asked; false (and nothing changed) when it was allowed fewer.
bool PinToProcessors(int count);
/// Gives the process back every processor it was allowed when first asked.
void UnpinProcessors();

/// `command` run by xargs over `files`, `processes` at a time with `perProcess` files each (with
/// VIPS_CONCURRENCY=1, so vipsthumbnail stays on one thread a process): wall seconds, or -1 when
/// it could not be run or failed.
double XargsSeconds(const QStringList& command, const QStringList& files, int processes, int perProcess);
} // namespace testsupport
