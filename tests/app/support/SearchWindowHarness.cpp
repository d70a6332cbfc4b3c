/*
 * Builds the program's main window for a test inside a fresh temporary working directory, which
 * may hold a copy of a database as ADR.mdb. Destruction undoes it all: the window, the data module
 * and their globals, then the working directory. One fixed text, caption and icon split the
 * recorded boxes into no-match prompts and the rest. Free helpers read a grid's model: one column,
 * the current row's cell and the header captions.
 */
#include "SearchWindowHarness.h"

#include "app/SearchForm2.h"
#include "data/DM.h"
#include "platform/ui/Application.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QDir>
#include <QFile>

#include <algorithm>

namespace velistra::testing {

namespace {

bool isNoMatchBox(const ui::MessageBoxRequest &box)
{
    // All three must match; a box with the same text but another icon counts among errorTexts.
    return box.text == QStringLiteral("没有匹配的记录") && box.caption == QStringLiteral("提示")
        && box.icon == QMessageBox::Information;
}

} // namespace

QString SearchWindowHarness::defaultDatabase()
{
    return QStringLiteral(FIXTURE_DIR "/usage.mdb");
}

SearchWindowHarness::SearchWindowHarness(const QString &database)
    : m_previousDirectory(QDir::currentPath())
{
    if (!m_directory.isValid())
        qFatal("cannot make a temporary directory");
    // An empty path skips the copy, so the program starts without ADR.mdb; a failed copy aborts
    // the whole test run.
    if (!database.isEmpty() && !QFile::copy(database, m_directory.filePath(QStringLiteral("ADR.mdb"))))
        qFatal("cannot copy %s", qPrintable(database));
    QDir::setCurrent(m_directory.path());

    // As at start-up: the data module first, then the window that names it.
    ui::Application::instance()->createForm(DataModule1);
    m_module = DataModule1;
    m_window = new TfrmMain;
    frmMain = m_window;
}

SearchWindowHarness::~SearchWindowHarness()
{
    // The window goes before the module, the reverse of construction, and each global is cleared
    // so no later code reaches a freed object.
    delete m_window;
    frmMain = nullptr;
    delete m_module;
    DataModule1 = nullptr;
    QDir::setCurrent(m_previousDirectory);
}

int SearchWindowHarness::noMatchBoxes() const
{
    const auto &boxes = m_boxes.boxes();
    return int(std::count_if(boxes.cbegin(), boxes.cend(), isNoMatchBox));
}

QStringList SearchWindowHarness::errorTexts() const
{
    QStringList texts;
    for (const ui::MessageBoxRequest &box : m_boxes.boxes()) {
        if (!isNoMatchBox(box))
            texts.append(box.text);
    }
    return texts;
}

void SearchWindowHarness::showAndActivate()
{
    m_window->show();
    QApplication::setActiveWindow(m_window);
    if (!QTest::qWaitForWindowActive(m_window))
        qWarning("the main window did not become active");
}

QStringList columnTexts(const QAbstractItemView *grid, int column)
{
    QStringList texts;
    const QAbstractItemModel *model = grid->model();
    // A grid without a model yields an empty list instead of being dereferenced.
    for (int row = 0; model && row < model->rowCount(); ++row)
        texts.append(model->data(model->index(row, column)).toString());
    return texts;
}

QString currentText(const QAbstractItemView *grid, int column)
{
    const QModelIndex current = grid->currentIndex();
    if (!current.isValid())
        return {};
    return grid->model()->data(grid->model()->index(current.row(), column)).toString();
}

QStringList headerCaptions(const QAbstractItemView *grid)
{
    QStringList captions;
    const QAbstractItemModel *model = grid->model();
    for (int column = 0; model && column < model->columnCount(); ++column)
        captions.append(model->headerData(column, Qt::Horizontal).toString());
    return captions;
}

} // namespace velistra::testing
