/*
 * Follows the chains of lookups that lead to a chart-engine scene or to the vessel dictionary,
 * stopping at the first null link, so that callers have a single result to test.
 */
#include "targets/TargetReads.h"

#include "core/Log.h"
#include "core/Lookup.h"
#include "sdk/IDictionaryManager.h"
#include "sdk/IScene.h"
#include "sdk/ISdkManager.h"

namespace korvel::ecs::targets {

ISDKScene* targetSdkScene(const QString& name, const char* sceneMissing, bool quiet)
{
    // Picks per link between a named message and silence, so one flag mutes all the lookups below.
    const auto missing = [quiet](const char* text) {
        return quiet ? lookup::Missing(lookup::quiet) : lookup::Missing(text);
    };
    if (!lookup::guiRoot(missing("gui is nullptr")))
        return nullptr;
    IScene* scene = lookup::scene(name, missing(sceneMissing));
    if (!scene)
        return nullptr;
    return lookup::present(scene->sdkScene(), missing("sdk scene is nullptr"));
}

std::shared_ptr<IVesselDictionary> vesselDictionary(const char* missing)
{
    std::shared_ptr<ISdkManager> sdk = lookup::sdkManager(lookup::quiet);
    IDictionaryManager* dictionaries = sdk ? sdk->dictionaryManager() : nullptr;
    std::shared_ptr<IVesselDictionary> vessel = dictionaries ? dictionaries->vesselDictionary() : nullptr;
    // One message covers the whole chain; it does not tell which link was null.
    if (!vessel && missing)
        LOG_E << missing;
    return vessel;
}

bool vesselValueText(int code, int value, QString& text)
{
    const std::shared_ptr<IVesselDictionary> dictionary = vesselDictionary();
    std::wstring found;
    // text is written only on success, so the caller's default survives a false return.
    if (!dictionary || !dictionary->getValueText(code, value, found))
        return false;
    text = QString::fromStdWString(found);
    return true;
}

}  // namespace korvel::ecs::targets
