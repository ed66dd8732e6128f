#pragma once
// Column layouts: which columns of a grid the user shows, kept per grid and per computer under
// "$APPDIR\Conf\ColIni\" as an ini file (section "Info": "Count", "Flag0", "Flag1", ...). A missing, corrupt
// or foreign file leaves the grid's designed layout.
#include <QDialog>
#include <QString>
#include <functional>

class QListWidget;

namespace senvara::platform {
class TIniFile;
class TdxTreeList;
} // namespace senvara::platform

namespace senvara::toolkit {

// The file of the grid's layout: the grid's name followed by the names of its parents up to its form,
// enciphered to hex, + ".ini", in the layout folder. Empty when the grid has no name.
QString ColumnLayoutFileName(platform::TdxTreeList *grid);
// Attaches the grid tools and applies the saved layout when there is a valid one. True when one was applied.
bool LoadColumnLayout(platform::TdxTreeList *grid);
// Writes the grid's layout file (creating the folder). False when it cannot be written.
bool SaveColumnLayout(platform::TdxTreeList *grid);
// The section of an ini file written afresh (the folder made where missing): erased, then filled by write. False
// when the file cannot be written. The grids' own files are kept this way.
bool RewriteIniSection(const QString &file, const QString &section,
                       const std::function<void(platform::TIniFile &)> &write);
// The dialog "列控制显示"; on OK applies and saves.
void ShowColumnDialog(platform::TdxTreeList *grid);

class TColumnDialog : public QDialog {
    Q_OBJECT
public:
    explicit TColumnDialog(QWidget *parent = nullptr);
    // One entry per column: band caption + "-" + column caption (or the column caption alone), ticked when visible.
    void LoadColumns(platform::TdxTreeList *grid);
    // All bands hidden; a ticked column shows itself and its band.
    void ApplyColumns(platform::TdxTreeList *grid);
    QListWidget *ckbColumns = nullptr;
};

} // namespace senvara::toolkit
