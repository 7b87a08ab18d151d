// The Wayland keeper's own data source: the text last sent, offered under the types Wayland and
// X programs ask for, served to every paste until another offer replaces it.
#pragma once

#include <string>

struct Keeper;

// Makes a source of `text` the seat's selection, in place of the keeper's source before.
void takeSelection(Keeper &keeper, const std::string &text);
