// The checks before shipping: an archive the stub would extract only in
// part, or not at all, is refused before anything is written.
#pragma once
#include <string>
#include <vector>

#include "tools/pack/archive_survey.h"
#include "tools/pack/config_block_writer.h"

// A placeholder at the start of --dest that the stub does not know, or the
// empty text.
std::string UnknownPlaceholder(const std::string& destination);

// Every problem, one sentence each naming its entry or setting, in the
// entries' order and then the settings'; empty when the stub would extract
// every entry whole. settings holds the texts as the block will (UTF-8).
std::vector<std::string> ShippingProblems(const ArchiveSurvey& survey, const pack::PackSettings& settings);
