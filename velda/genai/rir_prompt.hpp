#pragma once
// What every prompt carries: RIR is this project's own language, so the provider is given a
// compact reference of it, one small example, and the form in which to answer.
#include <string>

namespace velda::genai {

// A compact RIR reference (after docs/rir.md) with one example model and its data.
const std::string& rir_reference();

// How to answer with code: one ```rir-model block and one ```rir-data block.
const std::string& reply_format();

// The system text of a call: the role, the method's own instructions, the reference and,
// when `with_format`, the reply format.
std::string system_prompt(const std::string& role, const std::string& instructions,
                          bool with_format = true);

}  // namespace velda::genai
