#pragma once
#include "shell/RowListModel.h"

namespace korvel::ecs::gui {

// The voyage widget: parameters of the active voyage.
class VoyageWidgetModel : public RowListModel
{
    Q_OBJECT
    Q_PROPERTY(bool isVoyageActive READ isVoyageActive NOTIFY isVoyageActiveChanged)
    Q_PROPERTY(int dateFormat READ dateFormat NOTIFY dateFormatChanged)
public:
    explicit VoyageWidgetModel(QObject* parent = nullptr);
    void initialize();

    bool isVoyageActive() const { return m_active; }
    int dateFormat() const { return m_dateFormat; }

signals:
    void isVoyageActiveChanged();
    void dateFormatChanged();

private:
    void onVoyageActivatedChanged(bool active);
    bool m_active = false;
    int m_dateFormat = 0;
    bool m_initialized = false;
};

}  // namespace korvel::ecs::gui
