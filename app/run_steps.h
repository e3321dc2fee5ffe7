// The steps of a run that reading a CSV file (run.cpp) and reading a workbook (run_workbook.cpp) share.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/platform/platform.h"
#include "app/read/line_reader.h"
#include "app/run.h"
#include "app/run_context.h"

RunOutcome closing(const std::string& pattern, const std::filesystem::path& path, RunIcon icon,
                   int exitStatus);
RunOutcome failure(const std::string& pattern, const std::filesystem::path& path);
// The open input is as it was when opened, and its name still leads to it: a program that saved over the
// name by a rename, or wrote to the file, even through a mapping, is seen by one or the other.
bool stillTheInput(std::FILE* in, const std::filesystem::path& input, const InputState& opened);

// Hands a content line to the handler of the run's state.
LineOutcome handleLine(RunContext& run, const LineFields& fields);
// The entry for an input that ended in a state before the item section, or null.
const char* missingAtEnd(int32_t lineState);

// Creates both results under temporary names, lets `fill` handle the input's lines into the run, writes the
// item section and puts the kept result in place. `fill` answers a closing text where the input could not
// be read to its end, and the run then leaves no result. The closing text names `sheet` (UTF-8) if there
// is one.
RunOutcome writeResults(const std::filesystem::path& input, PlacedResults& placed, const std::string& sheet,
                        const RunOptions& options,
                        const std::function<std::optional<RunOutcome>(RunContext&)>& fill);

// The run of a workbook, open as `in`.
RunOutcome convertWorkbook(std::FILE* in, const InputState& opened, const std::filesystem::path& input,
                           PlacedResults& placed, const RunOptions& options);
