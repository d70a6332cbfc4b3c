#pragma once

#include "MessageBoxRecorder.h"
#include "TestApplication.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

class TfrmMain;
class TDataModule1;
class QAbstractItemView;

namespace velistra::testing {

// The main window as the program builds it: in a working directory of its
// own holding a copy of a database as ADR.mdb (or none), with the data module
// created first through the application and set as DataModule1, and every
// message box recorded instead of shown.
class SearchWindowHarness
{
public:
    // An empty database path leaves the working directory without ADR.mdb.
    explicit SearchWindowHarness(const QString &database = defaultDatabase());
    ~SearchWindowHarness();
    SearchWindowHarness(const SearchWindowHarness &) = delete;
    SearchWindowHarness &operator=(const SearchWindowHarness &) = delete;

    // The usage-text terminology.
    static QString defaultDatabase();

    TfrmMain *window() const { return m_window; }
    TDataModule1 *dataModule() const { return m_module; }
    MessageBoxRecorder &boxes() { return m_boxes; }

    // Boxes of a search without result since the last clear().
    int noMatchBoxes() const;
    // Texts of every other box (the default handler's error boxes).
    QStringList errorTexts() const;

    // Shows the window and waits until it is active, so that focus and keys
    // work as they do for a user.
    void showAndActivate();

private:
    QTemporaryDir m_directory;
    QString m_previousDirectory;
    MessageBoxRecorder m_boxes;
    TDataModule1 *m_module = nullptr;
    TfrmMain *m_window = nullptr;
};

// The text of one column of every row a grid shows, in the grid's order.
QStringList columnTexts(const QAbstractItemView *grid, int column);
// The text of one cell of the grid's focused row; empty when none.
QString currentText(const QAbstractItemView *grid, int column);
// The captions of a grid's column headers, left to right.
QStringList headerCaptions(const QAbstractItemView *grid);

} // namespace velistra::testing

// Window tests run under the program's application object, so that guarded
// handlers reach its default handler.
#define VELISTRA_WINDOW_TEST_MAIN(TestObject)                                                  \
    int main(int argc, char *argv[])                                                           \
    {                                                                                          \
        const auto application = velistra::testing::makeApplication();                        \
        TestObject test;                                                                       \
        return QTest::qExec(&test, argc, argv);                                                \
    }
