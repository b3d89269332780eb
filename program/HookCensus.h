// The census of the program's hook tables and registers, read after the program's
// start-up: every slot by name and whether something fills it, what each register
// holds, and the register entries that name what nobody registered. A slot or entry
// may stay empty only while the window or subsystem that fills it is not built yet, or
// where empty is the program's own behaviour: AwaitedEntries() lists those, each with
// what will fill it or why nothing does.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <utility>
#include <vector>

namespace kx {

struct THookCensus {
    // Every slot of every hook table, as "Table.Slot", and whether it is filled.
    std::vector<std::pair<QString, bool>> Slots;
    // Tables whose named slots do not make up the whole table, in declaration order:
    // a slot was added to the table but not to the census.
    QStringList UnnamedSlots;
    // What the registers hold.
    QStringList StreamClasses;       // classes an object stream can create by name
    QStringList CalculationObjects;  // "id class" of each calculation-side factory
    QStringList DataForms;           // form classes of the data categories
    QStringList ReportWindows;       // report classes that open a window
    QStringList OverviewGrids;       // grid classes of the data categories that exist
    // Register entries that name something nobody registered: "ReportWindow.<class>",
    // "OverviewGrid.<class>", "CalculationObject.<id>".
    QStringList EmptyEntries;

    // The empty slots and the empty register entries, sorted.
    QStringList Empty() const;
    // The whole census as text, a line per slot and entry, for reading.
    QString Text() const;
};

// Reads the census of the program as it runs now (after its start-up, with its main
// window open, to see what the main window fills).
THookCensus TakeHookCensus();

// A slot or register entry that stays empty until what fills it is built.
struct TAwaitedEntry {
    const char* Name;      // "Table.Slot" or a register entry as THookCensus names it
    const char* FilledBy;  // the window or subsystem that will fill it, or why nothing does
};
const std::vector<TAwaitedEntry>& AwaitedEntries();

}  // namespace kx
