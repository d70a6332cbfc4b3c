#include "LongValueDamage.h"

#include "JetPages.h"

#include "tools/jetwriter/JetWriter.h"

#include <QFile>

#include <string>

namespace robustness {

using namespace jetpages;

namespace {

constexpr int reactionColumns = 8;
// NOTE is the last of the row's variable-length values.
constexpr int noteVariableIndex = 7;
constexpr quint32 declaredMost = 0x00ffffff;

std::string longNote()
{
    std::string note;
    for (int i = 0; i < 3000; ++i)
        note += "痛";
    return note; // 6000 bytes as stored: two links
}

// Where the first reaction's note lies: its 12-byte header in the row, and
// the entries of the row's offset table that say where it starts and ends.
struct FirstNote
{
    int page = 0;
    int header = 0;
    int startEntry = 0;
    int endEntry = 0;
};

FirstNote firstNote(const QByteArray &file)
{
    const int page = dataPages(file, definitionPage(file, reactionColumns)).first();
    const int row = page * pageSize + rowStart(file, page, 0);
    // A row ends with its offset table (entries from the last byte
    // backwards), the count of variable-length values and the null mask.
    const int last = page * pageSize + rowEnd(file, page, 0) - 1;
    const int nullMaskBytes = (reactionColumns + 7) / 8;
    FirstNote note;
    note.page = page;
    note.startEntry = last - nullMaskBytes - 3 - 2 * noteVariableIndex;
    note.endEntry = note.startEntry - 2;
    note.header = row + get16(file, note.startEntry);
    return note;
}

// Where the long-value row that a link names starts in the file.
int linkedRow(const QByteArray &file, quint32 link)
{
    const int page = int(link >> 8);
    return page * pageSize + rowStart(file, page, int(link & 0xff));
}

} // namespace

QByteArray writeNotesFile(const QString &path)
{
    using jet::Column;
    jet::Table reactions{{"WHOART",
                          {Column::text("TID", 4), Column::text("PY", 50), Column::text("NAME", 100),
                           Column::text("ENAME", 100), Column::text("SID1", 4), Column::text("SID2", 4),
                           Column::text("SID3", 4), Column::memo("NOTE")}},
                         {{"0268", "FT", "腹痛", "ABDOMINAL PAIN", "0600", "1810", std::nullopt, longNote()},
                          {"0634", "LC", "流产", "ABORTION", "1500", "1420", "1810", std::nullopt},
                          {"1236", "XZZX", "先兆子痫", "ABORTION THREATENED", "1420", std::nullopt, std::nullopt,
                           std::nullopt}}};
    jet::Table classes{{"LJXT", {Column::text("SID", 4), Column::text("NAME", 100), Column::text("ENAME", 100)}},
                       {{"1420", "女性生殖系统损害", "REPRODUCTIVE DISORDERS, FEMALE"},
                        {"1810", "全身性损害", "BODY AS A WHOLE - GENERAL DISORDERS"}}};
    jet::Jet4Writer::write(path.toStdString(), {reactions, classes});
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray damageFirstNote(QByteArray file, NoteDamage damage)
{
    const FirstNote note = firstNote(file);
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
    }
    return file;
}

} // namespace robustness
