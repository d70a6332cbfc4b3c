#pragma once

#include "platform/ui/Form.h"

#include <QString>
#include <QtGlobal>

namespace velistra::db {
class AdoQuery;
class DataSource;
} // namespace velistra::db

namespace velistra::ui {
class Bevel;
class DataGrid;
class DataGridColumn;
class FlatButton;
class FlatEdit;
class FlatMemo;
class FlatPanel;
class FlatRadioButton;
class Label;
} // namespace velistra::ui

// The main search window. Everything it shows, with the bindings of the
// slots below, comes from its layout (SearchForm2.ui); the code is the
// handlers and the search that rearranges the result area.
class TfrmMain : public velistra::ui::Form
{
    Q_OBJECT

public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    velistra::ui::FlatPanel *FlatPanel1 = nullptr;
    velistra::ui::Bevel *Bevel1 = nullptr;
    velistra::ui::FlatButton *fbtnHelp = nullptr;
    velistra::ui::FlatPanel *FlatPanel6 = nullptr;
    velistra::ui::FlatRadioButton *frbPY = nullptr;
    velistra::ui::FlatEdit *fedPY = nullptr;
    velistra::ui::FlatRadioButton *frbName = nullptr;
    velistra::ui::FlatEdit *fedName = nullptr;
    velistra::ui::FlatButton *fbtnSearchPY = nullptr;
    velistra::ui::FlatPanel *FlatPanel7 = nullptr;
    velistra::ui::Label *Label1 = nullptr;
    velistra::ui::FlatEdit *fedEnglish = nullptr;
    velistra::ui::FlatButton *fbtnSearchEnglish = nullptr;
    velistra::ui::FlatPanel *FlatPanel8 = nullptr;
    velistra::ui::FlatRadioButton *frbljqgCode = nullptr;
    velistra::ui::FlatEdit *fedljqgCode = nullptr;
    velistra::ui::FlatRadioButton *frbljqgName = nullptr;
    velistra::ui::FlatEdit *fedljqgName = nullptr;
    velistra::ui::FlatButton *fbtnljqg = nullptr;
    velistra::ui::FlatButton *fbtnExit = nullptr;
    velistra::ui::FlatPanel *FlatPanel3 = nullptr;
    velistra::ui::Label *Label2 = nullptr;
    velistra::ui::FlatPanel *FlatPanel4 = nullptr;
    velistra::ui::DataGrid *dxGridBLFY = nullptr;
    velistra::ui::DataGridColumn *dxGridBLFYColumn1 = nullptr;
    velistra::ui::DataGridColumn *dxGridBLFYColumn2 = nullptr;
    velistra::ui::DataGridColumn *dxGridBLFYColumn3 = nullptr;
    velistra::ui::DataGridColumn *dxGridBLFYColumn4 = nullptr;
    velistra::ui::DataGridColumn *dxGridBLFYColumn5 = nullptr;
    velistra::ui::DataGridColumn *dxGridBLFYColumn6 = nullptr;
    velistra::ui::DataGridColumn *dxGridBLFYColumn7 = nullptr;
    velistra::ui::Label *Label3 = nullptr;
    velistra::ui::FlatPanel *FlatPanel2 = nullptr;
    velistra::ui::DataGrid *dxGridLJQG = nullptr;
    velistra::ui::DataGridColumn *dxDBGridColumn1 = nullptr;
    velistra::ui::DataGridColumn *dxDBGridColumn2 = nullptr;
    velistra::ui::DataGridColumn *dxDBGridColumn3 = nullptr;
    velistra::ui::FlatPanel *fpnlText = nullptr;
    velistra::ui::FlatMemo *fmeText = nullptr;
    velistra::ui::FlatButton *fbtnAbout = nullptr;

public slots:
    // Bound by name in the layout; each runs inside Application::guarded.
    void fbtnExitClick();
    void frbPYClick();
    void frbljqgCodeClick();
    void fbtnSearchPYClick();
    void fbtnSearchEnglishClick();
    void fbtnljqgClick();
    void fedPYKeyDown(quint16 &Key, Qt::KeyboardModifiers Shift);
    void fedEnglishKeyDown(quint16 &Key, Qt::KeyboardModifiers Shift);
    void fedljqgCodeKeyDown(quint16 &Key, Qt::KeyboardModifiers Shift);
    void fbtnHelpClick();
    void fbtnAboutClick();

public:
    // Enables the box of a checked mode and puts the focus there; disables
    // and empties the box of the mode that is not chosen.
    void EnableSearchEdit(bool Value, velistra::ui::FlatEdit *Edit);

    // Narrows a searchable query to the rows whose field begins with text
    // and arranges the result area for it. Errors of the data layer are
    // not caught here: they end the search and reach the handler's guard.
    void ApplySearch(velistra::db::AdoQuery *query, const QString &field, const QString &text);

private:
    struct ResultView;

    void findComponents();
    void bindStoredDataSources();
    void arrangeView(const ResultView &view, velistra::db::AdoQuery *searched);
};

extern TfrmMain *frmMain;
