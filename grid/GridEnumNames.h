#pragma once
// The names the attribute enumerations of the grid, its columns, rows and
// cells are written with in form files, by ordinal: one table for each,
// shared by every published property list that streams them.

#include <string>
#include <vector>

const std::vector<std::string>& GrButtonTypeNames();
const std::vector<std::string>& GrDrawOptionNames();
const std::vector<std::string>& GrControlTypeNames();
const std::vector<std::string>& GrDropDownStyleNames();
const std::vector<std::string>& GrHorzAlignmentNames();
const std::vector<std::string>& GrVertAlignmentNames();
const std::vector<std::string>& GrReadOnlyNames();
const std::vector<std::string>& GrWordWrapNames();
