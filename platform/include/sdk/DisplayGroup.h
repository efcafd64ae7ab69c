#pragma once
// Display-group trees of a scene: the engine sorts chart objects into named groups.
#include <string>
#include <vector>

struct DisplayGroup
{
    std::wstring name;  // engine identifier, e.g. "viewing_group.21010", "texts.11"
    std::wstring displayName;
    bool visible = true;
    std::vector<DisplayGroup> children;
};

struct DisplayGroupsTree
{
    std::wstring name;
    std::wstring secondText;
    DisplayGroup root;  // its children are the tree's top groups
};
