#pragma once
#include "core/RowListModel.h"

namespace korvel::ecs::gui {

// The licence documents shown at start and on the about page.
class Licenses : public RowListModel
{
    Q_OBJECT
    Q_PROPERTY(bool isLoaded READ isLoaded NOTIFY licensesLoaded)
public:
    explicit Licenses(QObject* parent = nullptr);
    // Lists the text files of `directory` (by file name); false when it does not exist.
    bool loadLicenses(const QString& directory);
    bool isLoaded() const { return m_loaded; }
    Q_INVOKABLE QString text(int row) const;

signals:
    void licensesLoaded();

private:
    bool m_loaded = false;
};

}  // namespace korvel::ecs::gui
