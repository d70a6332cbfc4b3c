#include "LongValueDamage.h"

#include "JetPages.h"

#include "tools/jetwriter/JetWriter.h"

#include <QFile>

#include <string>
#include <vector>

namespace robustness {

using namespace jetpages;

namespace {

constexpr int reactionColumns = 8;
// NOTE is the last of the row's variable-length values.
constexpr int noteVariableIndex = 7;
constexpr quint32 declaredMost = 0x00ffffff;

// One character repeated; the Chinese ones used here take two bytes each
// as stored.
std::string repeated(const char *character, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += character;
    return text;
}

// Where a reaction's note lies: its 12-byte header in the row, and the
// entries of the row's offset table that say where it starts and ends.
struct Note
{
    int page = 0;
    int header = 0;
    int startEntry = 0;
    int endEntry = 0;
};

Note noteAt(const QByteArray &file, int page, int reaction)
{
    const int row = page * pageSize + rowStart(file, page, reaction);
    // A row ends with its offset table (entries from the last byte
    // backwards), the count of variable-length values and the null mask.
    const int last = page * pageSize + rowEnd(file, page, reaction) - 1;
    const int nullMaskBytes = (reactionColumns + 7) / 8;
    Note note;
    note.page = page;
    note.startEntry = last - nullMaskBytes - 3 - 2 * noteVariableIndex;
    note.endEntry = note.startEntry - 2;
    note.header = row + get16(file, note.startEntry);
    return note;
}

// The note of a reaction on the table's first data page.
Note noteOf(const QByteArray &file, int reaction)
{
    return noteAt(file, dataPages(file, definitionPage(file, reactionColumns)).first(), reaction);
}

// Makes one note's header say what another's says: its length and where its
// text starts.
void pointNoteAt(QByteArray &file, const Note &note, const Note &at)
{
    put32(file, note.header, get32(file, at.header));
    put32(file, note.header + 4, get32(file, at.header + 4));
}

// Where the long-value row that a link names starts in the file.
int linkedRow(const QByteArray &file, quint32 link)
{
    const int page = int(link >> 8);
    return page * pageSize + rowStart(file, page, int(link & 0xff));
}

// WHOART with a NOTE after its usual columns, and LJXT; returns the bytes.
QByteArray writeNotes(const QString &path, std::vector<jet::Row> reactionRows)
{
    using jet::Column;
    jet::Table reactions{{"WHOART",
                          {Column::text("TID", 4), Column::text("PY", 50), Column::text("NAME", 100),
                           Column::text("ENAME", 100), Column::text("SID1", 4), Column::text("SID2", 4),
                           Column::text("SID3", 4), Column::memo("NOTE")}},
                         std::move(reactionRows)};
    jet::Table classes{{"LJXT", {Column::text("SID", 4), Column::text("NAME", 100), Column::text("ENAME", 100)}},
                       {{"1420", "女性生殖系统损害", "REPRODUCTIVE DISORDERS, FEMALE"},
                        {"1810", "全身性损害", "BODY AS A WHOLE - GENERAL DISORDERS"}}};
    jet::Jet4Writer::write(path.toStdString(), {reactions, classes});
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

QByteArray writeNotesFile(const QString &path)
{
    return writeNotes(path,
                      // 6000 bytes as stored: two links
                      {{"0268", "FT", "腹痛", "ABDOMINAL PAIN", "0600", "1810", std::nullopt, repeated("痛", 3000)},
                       // 120 bytes each: too long to be kept in the row
                       {"0634", "LC", "流产", "ABORTION", "1500", "1420", "1810", repeated("流", 60)},
                       {"1236", "XZZX", "先兆子痫", "ABORTION THREATENED", "1420", std::nullopt, std::nullopt,
                        repeated("兆", 60)}});
}

QByteArray writeManyNotesFile(const QString &path, int reactions, int firstNoteCharacters, int noteCharacters)
{
    std::vector<jet::Row> rows;
    rows.reserve(std::size_t(reactions));
    for (int i = 0; i < reactions; ++i) {
        const std::string code = QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')).toStdString();
        rows.push_back({code, "FT", "腹痛", "ABDOMINAL PAIN", "0600", "1810", std::nullopt,
                        repeated("痛", i == 0 ? firstNoteCharacters : noteCharacters)});
    }
    return writeNotes(path, std::move(rows));
}

QByteArray pointEveryNoteAtTheFirst(QByteArray file)
{
    const Note first = noteAt(file, dataPages(file, definitionPage(file, reactionColumns)).first(), 0);
    for (int page : dataPages(file, definitionPage(file, reactionColumns))) {
        for (int row = 0; row < rowCount(file, page); ++row)
            pointNoteAt(file, noteAt(file, page, row), first);
    }
    return file;
}

QByteArray damageNotes(QByteArray file, NoteDamage damage)
{
    const Note note = noteOf(file, 0);
    const Note second = noteOf(file, 1);
    const quint32 firstLink = get32(file, note.header + 4);
    switch (damage) {
    case NoteDamage::ChainBackToItsStart:
        put32(file, linkedRow(file, firstLink), firstLink);
        break;
    case NoteDamage::OneByteLinkInCircles: {
        const quint32 secondLink = get32(file, linkedRow(file, firstLink));
        const int page = int(secondLink >> 8);
        const int row = int(secondLink & 0xff);
        const int start = rowEnd(file, page, row) - 5;
        put16(file, rowSlot(page, row), quint16(start));
        put32(file, page * pageSize + start, secondLink);
        put32(file, note.header, declaredMost);
        put32(file, note.header + 4, secondLink);
        break;
    }
    case NoteDamage::EndsBeforeItsLength:
        put32(file, note.header, get32(file, note.header) + 1000);
        break;
    case NoteDamage::LongerThanItsLength:
        put32(file, note.header, get32(file, note.header) - 1000);
        break;
    case NoteDamage::ShorterThanItsHeader:
        put16(file, note.endEntry, quint16(get16(file, note.startEntry) + 8));
        break;
    case NoteDamage::OnARowOfTheTable:
        put32(file, note.header + 4, quint32(note.page) << 8);
        break;
    case NoteDamage::ChainOfTwoNotes:
        pointNoteAt(file, second, note);
        break;
    case NoteDamage::OnePageRowOfTwoNotes:
        pointNoteAt(file, noteOf(file, 2), second);
        break;
    case NoteDamage::OnePageInAChain:
        put32(file, second.header + 4, get32(file, linkedRow(file, firstLink)));
        break;
    case NoteDamage::PastItsPageRowCount: {
        const int page = int(get32(file, second.header + 4) >> 8);
        const int count = rowCount(file, page);
        if (!rowPastTheCount(file, page))
            qFatal("no room for a row past the count on page %d", page);
        put32(file, second.header + 4, (quint32(page) << 8) | quint32(count));
        break;
    }
    }
    return file;
}

} // namespace robustness
