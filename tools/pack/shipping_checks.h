// The checks before shipping: an archive the stub would extract only in
// part, or not at all, is refused before anything is written.
#pragma once
#include <string>

#include "tools/pack/archive_survey.h"
#include "tools/pack/config_block_writer.h"

// A placeholder at the start of --dest that the stub does not know, or the
// empty text.
std::string UnknownPlaceholder(const std::string& destination);

// Gives the empty text, or the problem as one sentence naming the entry.
// settings holds the texts as the block will (UTF-8).
std::string ShippingProblem(const ArchiveSurvey& survey, const pack::PackSettings& settings);
