#pragma once
#include "core/RowListModel.h"

namespace korvel::ecs::gui {

// A row list of the active voyage: it follows the voyage processor and empties when the voyage
// ends.
class VoyageRowsModel : public RowListModel
{
    Q_OBJECT
    Q_PROPERTY(bool isVoyageActive READ isVoyageActive NOTIFY isVoyageActiveChanged)
public:
    bool isVoyageActive() const { return m_voyageActive; }

signals:
    void isVoyageActiveChanged();

protected:
    VoyageRowsModel(QList<QByteArray> roles, QObject* parent) : RowListModel(std::move(roles), parent) {}
    // Takes the voyage state now and on every change. False (and a log line) without the voyage
    // processor.
    bool followVoyage();

private:
    void setVoyageActive(bool active);
    bool m_voyageActive = false;
};

}  // namespace korvel::ecs::gui
