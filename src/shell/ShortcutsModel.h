#pragma once
// The shortcut settings page's table: one row per visible action with its key combination and
// mouse button; capture, clear, reset, and named sets ("*.kbd") exported to and imported from the
// system set directory or a removable medium. The edits are the manager's.
#include <QAbstractTableModel>
#include <QStringList>
#include <QVariantMap>

#include "shell/ShortcutsManager.h"

namespace korvel::ecs::gui {

class ShortcutsModel : public QAbstractTableModel, public IShortcutsManagerCallback
{
    Q_OBJECT
public:
    enum Roles { DescriptionRole = Qt::UserRole + 1, KeySequenceRole, MouseButtonsRole };

    explicit ShortcutsModel(QObject* parent = nullptr);
    bool initialize(ShortcutsManager* manager);
    ShortcutsManager* manager() const { return m_manager; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void capture(int index);
    Q_INVOKABLE bool applyCapture();
    Q_INVOKABLE void cancelCapture();
    Q_INVOKABLE bool dissable(int index);
    Q_INVOKABLE void captureMouse(int index);
    Q_INVOKABLE bool applyCaptureMouse();
    Q_INVOKABLE void cancelCaptureMouse();
    Q_INVOKABLE bool dissableMouseHandler(int index);
    Q_INVOKABLE bool resetToDefaults();
    // `mediapath` empty or one of getListMedia(); `filename` 1 to 15 Latin or Cyrillic letters,
    // digits, "_" or "-".
    Q_INVOKABLE bool exportShortcuts(const QString& mediapath, const QString& filename);
    // A regular ".kbd" file directly in the system set directory or on a listed medium.
    Q_INVOKABLE bool importShortcuts(const QString& filename);
    Q_INVOKABLE QStringList getListMedia() const;
    // Absolute path → set name (the file name up to its first dot), system directory first.
    Q_INVOKABLE QVariantMap getListShortcutsOnMedia() const;

    static bool isValidSetName(const QString& name);

    void onShortcutChanged(unsigned long index) override;
    void onCapture(int key, unsigned int modifiers) override;
    void onMouseCapture(int buttons) override;

signals:
    void resultShortcutCaptureSignal(QString command, QString shortcut);
    void resultMouseCaptureSignal(QString command, QString shortcut);

private:
    bool isImportable(const QString& path) const;

    ShortcutsManager* m_manager = nullptr;
    int m_captureRow = -1;
    int m_capturedKey = 0;
    unsigned int m_capturedModifiers = 0;
    int m_mouseCaptureRow = -1;
    int m_capturedButton = 0;
};

}  // namespace korvel::ecs::gui
