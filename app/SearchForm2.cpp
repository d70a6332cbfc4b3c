/*
 * Implements the main search window: after the layout is built, the constructor looks up every
 * named widget and binds both grids to the data sources the layout names, throwing if any is
 * missing. Every slot runs its work under Application::guarded. The search slots read which mode
 * of their pair is checked and pass a query, a field name and the box's text to ApplySearch.
 * ApplySearch filters the query with a prefix LIKE, then calls arrangeView, which decides which
 * grid sits in the upper panel and sets the captions, tab order, cursors and data sources. The
 * data module is reached through dataModule(), which throws while DataModule1 is null.
 */
#include "app/SearchForm2.h"

#include "app/About.h"
#include "data/DM.h"
#include "platform/core/Exception.h"
#include "platform/db/AdoConnection.h" // AdoQuery.h needs it complete
#include "platform/db/AdoQuery.h"
#include "platform/db/DataSource.h"
#include "platform/ui/Application.h"
#include "platform/ui/Bevel.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataGridColumn.h"
#include "platform/ui/FlatButton.h"
#include "platform/ui/FlatEdit.h"
#include "platform/ui/FlatMemo.h"
#include "platform/ui/FlatPanel.h"
#include "platform/ui/FlatRadioButton.h"
#include "platform/ui/Label.h"
#include "platform/ui/MessageBoxes.h"

#include "ui_SearchForm2.h"

#include <type_traits>

using velistra::ui::Application;
using velistra::ui::DataGrid;
using velistra::ui::FlatEdit;
using velistra::ui::FlatPanel;

// Global handle to the main window; the destructor clears it only while it still points at the
// instance being destroyed.
TfrmMain *frmMain = nullptr;

namespace {

// Key code compared in the KeyDown slots; 13 is the carriage-return code that Enter produces.
constexpr quint16 EnterKey = 13;

// Prefix match: the text as a quoted literal with its quotes doubled and
// the evaluator's wildcard behind it. Nothing else is escaped or trimmed.
QString searchFilter(const QString &field, const QString &text)
{
    QString literal = text;
    // Doubling the quotes keeps the literal closed: field PY with text O'B gives PY LIKE 'O''B*'.
    literal.replace(QLatin1Char('\''), QLatin1String("''"));
    return field + QLatin1String(" LIKE '") + literal + QLatin1String("*'");
}

TDataModule1 *dataModule()
{
    // Every search goes through here, so a missing data module surfaces as an exception that the
    // handler's guard reports.
    if (!DataModule1)
        throw velistra::Exception(QStringLiteral("DataModule1 does not exist"));
    return DataModule1;
}

// "Owner.component" as stored in the layout, looked up among the
// program's global components (the data module).
velistra::db::DataSource *findDataSource(const QString &reference)
{
    // Section 0 is the text before the first dot, and section 1 runs to the end, so a.b.c gives
    // owner a and name b.c; a reference without a dot gives an empty name.
    const QString owner = reference.section(QLatin1Char('.'), 0, 0);
    const QString name = reference.section(QLatin1Char('.'), 1);
    QObject *module = nullptr;
    // The application's registry is asked first; DataModule1 is the fallback, matched on its
    // object name, when there is no application or the application knows no such owner.
    if (Application *application = Application::instance())
        module = application->findGlobalComponent(owner);
    if (!module && DataModule1 && DataModule1->objectName() == owner)
        module = DataModule1;
    if (!module)
        return nullptr;
    // findChild searches all descendants by object name and returns null when none matches; the
    // caller turns that null into an exception.
    return module->findChild<velistra::db::DataSource *>(name);
}

} // namespace

// One arrangement of the result area.
struct TfrmMain::ResultView
{
    QString upperCaption;
    QString lowerCaption;
    // True puts the reaction grid in the upper panel (FlatPanel4) and the class grid in
    // FlatPanel2; false swaps them.
    bool reactionsOnTop;
    velistra::db::DataSource *reactionSource;
    velistra::db::DataSource *classSource;
};

TfrmMain::TfrmMain(QWidget *parent)
    : Form(parent)
{
    Ui::TfrmMain layout;
    layout.setupUi(this);
    // Must follow setupUi, because it looks the widgets up among the children the layout created;
    // bindStoredDataSources then needs the grid pointers it fills.
    findComponents();
    bindStoredDataSources();
    frbPY->setFocus(); // the control that has the focus when the window first shows
}

TfrmMain::~TfrmMain()
{
    if (frmMain == this)
        frmMain = nullptr;
}

void TfrmMain::findComponents()
{
    // The type of each field's pointer chooses the findChild type, so a widget with a matching
    // name but a different type counts as not found and throws.
    const auto find = [this](auto *&field, const char *name) {
        using Type = std::remove_pointer_t<std::remove_reference_t<decltype(field)>>;
        field = findChild<Type *>(QLatin1String(name));
        if (!field)
            throw velistra::EResNotFound(QStringLiteral("Component %1 not found in the layout of %2")
                                             .arg(QLatin1String(name), objectName()));
    };
    find(FlatPanel1, "FlatPanel1");
    find(Bevel1, "Bevel1");
    find(fbtnHelp, "fbtnHelp");
    find(FlatPanel6, "FlatPanel6");
    find(frbPY, "frbPY");
    find(fedPY, "fedPY");
    find(frbName, "frbName");
    find(fedName, "fedName");
    find(fbtnSearchPY, "fbtnSearchPY");
    find(FlatPanel7, "FlatPanel7");
    find(Label1, "Label1");
    find(fedEnglish, "fedEnglish");
    find(fbtnSearchEnglish, "fbtnSearchEnglish");
    find(FlatPanel8, "FlatPanel8");
    find(frbljqgCode, "frbljqgCode");
    find(fedljqgCode, "fedljqgCode");
    find(frbljqgName, "frbljqgName");
    find(fedljqgName, "fedljqgName");
    find(fbtnljqg, "fbtnljqg");
    find(fbtnExit, "fbtnExit");
    find(FlatPanel3, "FlatPanel3");
    find(Label2, "Label2");
    find(FlatPanel4, "FlatPanel4");
    find(dxGridBLFY, "dxGridBLFY");
    find(dxGridBLFYColumn1, "dxGridBLFYColumn1");
    find(dxGridBLFYColumn2, "dxGridBLFYColumn2");
    find(dxGridBLFYColumn3, "dxGridBLFYColumn3");
    find(dxGridBLFYColumn4, "dxGridBLFYColumn4");
    find(dxGridBLFYColumn5, "dxGridBLFYColumn5");
    find(dxGridBLFYColumn6, "dxGridBLFYColumn6");
    find(dxGridBLFYColumn7, "dxGridBLFYColumn7");
    find(Label3, "Label3");
    find(FlatPanel2, "FlatPanel2");
    find(dxGridLJQG, "dxGridLJQG");
    find(dxDBGridColumn1, "dxDBGridColumn1");
    find(dxDBGridColumn2, "dxDBGridColumn2");
    find(dxDBGridColumn3, "dxDBGridColumn3");
    find(fpnlText, "fpnlText");
    find(fmeText, "fmeText");
    find(fbtnAbout, "fbtnAbout");
}

// The grids name their first data sources; the data module exists by now.
void TfrmMain::bindStoredDataSources()
{
    // Both grids must resolve through the dataSourceName property stored in the layout, or
    // construction throws and the window is never finished.
    for (DataGrid *grid : {dxGridBLFY, dxGridLJQG}) {
        const QString reference = grid->property("dataSourceName").toString();
        velistra::db::DataSource *source = findDataSource(reference);
        if (!source)
            throw velistra::EResNotFound(QStringLiteral("Data source %1 of %2 not found")
                                             .arg(reference, grid->objectName()));
        grid->setDataSource(source);
    }
}

void TfrmMain::fbtnExitClick()
{
    Application::guarded([this] { close(); });
}

void TfrmMain::frbPYClick()
{
    // Runs for either button of the pair, and both boxes are updated from the current checked
    // states: the chosen box is enabled and focused, the other is disabled and emptied.
    Application::guarded([this] {
        EnableSearchEdit(frbPY->isChecked(), fedPY);
        EnableSearchEdit(frbName->isChecked(), fedName);
    });
}

void TfrmMain::frbljqgCodeClick()
{
    Application::guarded([this] {
        EnableSearchEdit(frbljqgCode->isChecked(), fedljqgCode);
        EnableSearchEdit(frbljqgName->isChecked(), fedljqgName);
    });
}

void TfrmMain::fbtnSearchPYClick()
{
    Application::guarded([this] {
        // Two tests of their own: the pair keeps exactly one of them true.
        if (frbPY->isChecked())
            ApplySearch(dataModule()->adoqryBLFY, QStringLiteral("PY"), fedPY->text());
        if (frbName->isChecked())
            ApplySearch(dataModule()->adoqryBLFY, QStringLiteral("Name"), fedName->text());
    });
}

void TfrmMain::fbtnSearchEnglishClick()
{
    Application::guarded([this] {
        ApplySearch(dataModule()->adoqryBLFY, QStringLiteral("EName"), fedEnglish->text());
    });
}

void TfrmMain::fbtnljqgClick()
{
    Application::guarded([this] {
        // Code mode filters adoqryLJQG2 on SID, name mode on Name; only the checked mode's box is
        // read.
        if (frbljqgCode->isChecked())
            ApplySearch(dataModule()->adoqryLJQG2, QStringLiteral("SID"), fedljqgCode->text());
        if (frbljqgName->isChecked())
            ApplySearch(dataModule()->adoqryLJQG2, QStringLiteral("Name"), fedljqgName->text());
    });
}

// Enter searches with whatever modifiers are held; the key is left as it
// is, so the box goes on to handle it.
void TfrmMain::fedPYKeyDown(quint16 &Key, Qt::KeyboardModifiers)
{
    Application::guarded([this, &Key] {
        if (Key == EnterKey)
            fbtnSearchPYClick();
    });
}

void TfrmMain::fedEnglishKeyDown(quint16 &Key, Qt::KeyboardModifiers)
{
    Application::guarded([this, &Key] {
        if (Key == EnterKey)
            fbtnSearchEnglishClick();
    });
}

void TfrmMain::fedljqgCodeKeyDown(quint16 &Key, Qt::KeyboardModifiers)
{
    Application::guarded([this, &Key] {
        if (Key == EnterKey)
            fbtnljqgClick();
    });
}

void TfrmMain::fbtnHelpClick()
{
    Application::guarded([this] { fpnlText->setVisible(true); });
}

void TfrmMain::fbtnAboutClick()
{
    Application::guarded([] { showAboutBox(); });
}

void TfrmMain::EnableSearchEdit(bool Value, FlatEdit *Edit)
{
    Edit->setEnabled(Value); // before the focus: a disabled box cannot take it
    if (Value)
        Edit->setFocus();
    // Emptying the box that was turned off means switching back to it starts blank; searches never
    // read it while its mode is unchecked.
    if (!Value)
        Edit->setText(QString());
}

void TfrmMain::ApplySearch(velistra::db::AdoQuery *query, const QString &field, const QString &text)
{
    // The help panel is hidden first, so even a search with empty text uncovers the grids.
    fpnlText->setVisible(false);

    // The empty text keeps the query's filter; the view is still arranged.
    if (!text.isEmpty()) {
        // With field PY and text AB the filter becomes PY LIKE 'AB*'; recordCount is read after
        // setFiltered, so it counts only the matching rows.
        query->setFilter(searchFilter(field, text));
        query->setFiltered(true);
        if (query->recordCount() == 0) {
            // No matches only shows a notice; the view is still arranged below, and the grids are
            // left with no rows.
            velistra::ui::MessageBoxes::show({QStringLiteral("没有匹配的记录"), QStringLiteral("提示"),
                                             QMessageBox::Information});
        }
    }

    TDataModule1 *module = dataModule();
    // Only these two queries rearrange the view; any other query is filtered but leaves the result
    // area as it was.
    if (query == module->adoqryBLFY) {
        arrangeView({QStringLiteral(" 不良反应列表"), QStringLiteral(" 累及系统和器官列表"), true,
                     module->dsBLFY, module->dsLJQG},
                    query);
    }
    // A class search shows the class grid on top and switches both grids to the second pair of
    // data sources, dsBLFY2 and dsLJQG2.
    if (query == module->adoqryLJQG2) {
        arrangeView({QStringLiteral(" 累及系统和器官列表"), QStringLiteral(" 不良反应列表"), false,
                     module->dsBLFY2, module->dsLJQG2},
                    query);
    }
}

void TfrmMain::arrangeView(const ResultView &view, velistra::db::AdoQuery *searched)
{
    Label2->setText(view.upperCaption);
    Label3->setText(view.lowerCaption);

    FlatPanel *reactionPanel = view.reactionsOnTop ? FlatPanel4 : FlatPanel2;
    FlatPanel *classPanel = view.reactionsOnTop ? FlatPanel2 : FlatPanel4;
    const auto moveInto = [](DataGrid *grid, FlatPanel *panel) {
        // A grid already in the right panel is left alone, so repeating a search of the same kind
        // does not reparent it.
        if (grid->parentWidget() == panel)
            return;
        grid->setParent(panel);
        grid->show(); // a widget given a new parent starts hidden
    };
    moveInto(dxGridBLFY, reactionPanel);
    moveInto(dxGridLJQG, classPanel);
    // Tab follows the panels: the upper grid comes before the lower one.
    DataGrid *upper = view.reactionsOnTop ? dxGridBLFY : dxGridLJQG;
    DataGrid *lower = view.reactionsOnTop ? dxGridLJQG : dxGridBLFY;
    QWidget::setTabOrder(upper, lower);

    // Counts the searched query as it is now filtered; after an empty text this is whatever filter
    // the query already had.
    const bool hasRows = searched->recordCount() > 0;
    const auto setPointer = [](DataGrid *grid, bool hand) {
        if (hand)
            grid->setCursor(Qt::PointingHandCursor);
        else
            grid->unsetCursor();
    };
    // Only the grid of the searched kind, which is the upper one, gets the pointing hand, and only
    // when rows remain; the other grid's cursor is always unset.
    setPointer(dxGridBLFY, view.reactionsOnTop && hasRows);
    setPointer(dxGridLJQG, !view.reactionsOnTop && hasRows);

    // Data sources are switched last, after each grid sits in its new panel.
    dxGridBLFY->setDataSource(view.reactionSource);
    dxGridLJQG->setDataSource(view.classSource);
}
