/*
 * Turns a list of named clip-bank sources into the archive a level streams them from. The parser
 * loads each source's text into a StreamedBank, the member builder compiles those texts and puts
 * the index in front, and the archive builder packs the members as one group. List order carries
 * through all three steps, so index entries and bank images line up. Each step stops at its first
 * error and returns false with the reason in `error`.
 */
#include "tools/writers/StreamedBankWriter.h"

#include <filesystem>
#include <sstream>

#include "core/XmlGameDataHandlers.h"
#include "tools/writers/ClipBankWriter.h"
#include "tools/writers/PackFiles.h"

namespace kestrel::tools {

// Names go into the attribute unescaped. BuildStreamedBankMembers is what refuses names with
// quotes, angle brackets or ampersands.
std::string WriteAnimStreamData(const std::vector<std::string>& bankNames) {
  std::string xml = "<?xml version=\"1.0\"?>\n<";
  xml += animstream::kRootElement;
  xml += ">\n";
  for (const std::string& name : bankNames) {
    xml += "  <";
    xml += animstream::kBankElement;
    xml += " ";
    xml += animstream::kNameAttribute;
    xml += "=\"" + name + "\"/>\n";
  }
  xml += "</";
  xml += animstream::kRootElement;
  xml += ">\n";
  return xml;
}

bool ParseStreamedBankList(const std::string& text, const std::string& folder, std::vector<StreamedBank>& banks,
                           std::string& error) {
  // The result starts empty, but on failure it still holds the banks of the lines before the bad
  // one, so use it only after true.
  banks.clear();
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    const size_t hash = line.find('#');
    // Cutting the comment first makes a line with only a comment count as blank. Such lines are
    // skipped but still numbered, so errors match the text as an editor shows it.
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream in(line);
    std::string word;
    if (!(in >> word)) continue;
    const auto fail = [&](const std::string& what) {
      error = "line " + std::to_string(number) + ": " + what;
      return false;
    };
    if (word != "bank") return fail("unknown directive " + word);
    StreamedBank bank;
    std::string file;
    if (!(in >> bank.name >> file)) return fail("bank needs NAME FILE");
    std::vector<uint8_t> bytes;
    const std::filesystem::path path = std::filesystem::path(folder) / file;
    if (!ReadFileBytes(path, bytes)) return fail("cannot read " + path.string());
    bank.clipSource.assign(bytes.begin(), bytes.end());
    banks.push_back(std::move(bank));
  }
  return true;
}

bool BuildStreamedBankMembers(const std::vector<StreamedBank>& banks, std::vector<PackedArchiveMember>& members,
                              std::string& error) {
  members.clear();
  // Exactly kCapacity banks are still accepted.
  if (banks.size() > static_cast<size_t>(AnimStream::BankFileNames::kCapacity)) {
    error = "more than " + std::to_string(AnimStream::BankFileNames::kCapacity) + " banks";
    return false;
  }
  std::vector<std::string> names;
  for (const StreamedBank& bank : banks) names.push_back(bank.name);
  const std::string xml = WriteAnimStreamData(names);
  members.push_back({animstream::kIndexName, RezStorage::kPlain, std::vector<uint8_t>(xml.begin(), xml.end())});
  std::vector<int32_t> numbers;
  for (const StreamedBank& bank : banks) {
    int32_t number = 0;
    if (!Xml::AnimStreamDataHandler::ParseBankNumber(bank.name.c_str(), number) || number < 1) {
      error = "bank name " + bank.name + " has no anim<number> from 1";
      return false;
    }
    if (bank.name.find_first_of("\"<>&") != std::string::npos) {
      error = "bank name " + bank.name + " has markup characters";
      return false;
    }
    // Compares the parsed numbers and not the names, since two different names may carry the same
    // number.
    for (int32_t taken : numbers) {
      if (taken == number) {
        error = "a second bank numbered " + std::to_string(number);
        return false;
      }
    }
    numbers.push_back(number);
    PackedArchiveMember member;
    member.name = bank.name;
    std::string why;
    // The builder's message goes to a separate string so that the bank's name can be put before
    // it.
    if (!BuildClipBank(bank.clipSource, member.data, why)) {
      error = bank.name + ": " + why;
      return false;
    }
    members.push_back(std::move(member));
  }
  return true;
}

bool BuildStreamedBankArchive(const std::vector<StreamedBank>& banks, std::vector<uint8_t>& archive,
                              std::string& error) {
  std::vector<PackedArchiveMember> members;
  if (!BuildStreamedBankMembers(banks, members, error)) return false;
  PackedArchiveGroup group;
  group.members = std::move(members);
  return BuildPackedArchive({group}, &archive, &error);
}

}  // namespace kestrel::tools
