// The process's memory as the memory benchmarks read it: anonymous resident memory and
// what malloc has handed out.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QFile>

#include <malloc.h>

namespace kx::bench {

// RssAnon of this process in MiB (-1 where the kernel does not give it).
inline double AnonMiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("RssAnon:")) return line.mid(8).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// Bytes handed out by malloc and not freed, in MiB.
inline double HeapMiB()
{
    const struct mallinfo2 mi = mallinfo2();
    return double(mi.uordblks + mi.hblkhd) / (1024.0 * 1024.0);
}

}  // namespace kx::bench
