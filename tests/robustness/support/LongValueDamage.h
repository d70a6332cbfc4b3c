#pragma once

#include <QByteArray>
#include <QString>

namespace robustness {

// A small terminology file whose WHOART carries one more column, the long
// text NOTE (the store reads further columns and ignores them). The first
// reaction's note is long enough to fill a chain of two long-value pages;
// the other two notes each take one row of the chain's last page. Written
// with our writer; returns its bytes.
QByteArray writeNotesFile(const QString &path);

// The same tables with this many reactions, each note its own: the first of
// `firstNoteCharacters`, kept in a chain when long, the others of
// `noteCharacters`, kept in the row when short.
QByteArray writeManyNotesFile(const QString &path, int reactions, int firstNoteCharacters, int noteCharacters);

// Every reaction's note pointed at the first reaction's text, as if they
// all shared it; no note is NULL in a file this is done to.
QByteArray pointEveryNoteAtTheFirst(QByteArray notesFile);

enum class NoteDamage {
    ChainBackToItsStart,  // the first link points back at itself
    OneByteLinkInCircles, // a link holding one byte points at itself; the length says 16 MB
    EndsBeforeItsLength,  // the chain ends before the length it declares
    LongerThanItsLength,  // the chain holds more than the length it declares
    ShorterThanItsHeader, // the value in the row is too short to hold its header
    OnARowOfTheTable,     // the first link names a row of the table's own data page
    ChainOfTwoNotes,      // the second note points at the first note's chain
    OnePageRowOfTwoNotes, // the third note points at the second note's row
    OnePageInAChain,      // the second note points at the second link of the first note's chain
    PastItsPageRowCount,  // the second note names the row past its page's row count, a readable copy
};

// The notes file with that damage done to its notes.
QByteArray damageNotes(QByteArray notesFile, NoteDamage damage);

} // namespace robustness
