#pragma once
// The console's back end of the memory card: each Issue describes the save file and
// starts one save-data library request; each Check fetches at most one library
// message and acts on it: it queues the library's questions for the player, asks
// the front end for a reply, answers some messages itself, moves the save image in
// and out with the library's Read and Write, and turns the request's end into a
// CheckStatus.
//
// Runs on the "MemoryCard" worker (or the main thread for the start-up after a
// restart); one thread at a time touches its fields.

#include <cstdint>

#include "save/CMemoryCard.h"
#include "savedata/Message.h"
#include "savedata/Tasks.h"
#include "savedata/VeskmcTypes.h"

class CMemoryCardREV final : public CMemoryCard {
 public:
  // Field sizes of the save's describing texts, in 16-bit characters.
  static constexpr int kTitleCharacters = 24;
  static constexpr int kFileTypeCharacters = 11;
  static constexpr int kFileContentCharacters = 11;
  static constexpr int kCommentCharacters = 19;
  // The file-content text holds at most this much of the save's name.
  static constexpr int kNameCharacters = 8;

  CMemoryCardREV();
  ~CMemoryCardREV() override;

  bool IsAutosaveEnabledOnStart() override { return autosaveEnabledOnStart_; }
  void TellTheGamecubeToShutUp(bool quiet) override;
  void IssueStart() override;
  int CheckStart() override;
  void IssueCheckSpace(int device, const char* name) override;
  int CheckCheckSpace() override;
  void IssueSave(const char* name, int device) override;
  int CheckSave() override;
  int CheckAutosave() override;
  bool SaveSuccessful() override { return saveSuccessful_; }
  void IssueLoad(const char* name, int device) override;
  int CheckLoad() override;
  bool LoadSuccessful() override { return loadSuccessful_; }
  void IssueDelete(const char* name, int device) override;
  int CheckDelete() override;
  bool DeleteSuccessful() override { return deleteSuccessful_; }
  void IssueScan(ScanTask* task, int device) override;
  int CheckScan() override;
  void ProcessReply(uint32_t index) override;
  uint32_t DefaultReply() override { return defaultReply_; }
  bool DeclinedToSave() override { return false; }
  bool DeclinedToDelete() override { return false; }

  // A scanned file is the title's and its name fits the game's save names.
  static bool IsOurs(const Veskmc::Message::DetailInfo::FileInfo& file);

 private:
  // What a Check does after the message: the request ended (and whether it must be
  // issued again).
  struct Progress {
    bool finished = false;
    bool again = false;
  };

  // The description every Issue starts from, named `name` when one is given.
  void Describe(const char* name);
  // The milliseconds since the counter was last read.
  static int ElapsedMilliseconds();
  void Ask(uint32_t defaultReply);
  void Show(const Veskmc::Message& message);
  // The status of a Check; `allowReset` lets the player reset while a question is up.
  int Status(const Progress& progress, bool allowReset, bool clearPending);
  int CheckSaveOrAutosave(bool autosave);

  Veskmc::Interface* Library() const { return GetLibrary(); }

  Veskmc::StartGameInfo startInfo_;
  Veskmc::FileInfo description_;
  char name_[Veskmc::kTaskNameBytes] = {};
  char headerName_[Veskmc::kTaskNameBytes] = {};
  uint16_t fileContent_[kNameCharacters + 1] = {};
  bool saveSuccessful_ = false;
  bool loadSuccessful_ = false;
  bool deleteSuccessful_ = false;
  bool operationPending_ = false;
  bool autosaveEnabledOnStart_ = true;
  ScanTask* scanTask_ = nullptr;
  int scanDevice_ = 0;
  Veskmc::OpenFileDescriptor* openFile_ = nullptr;
  uint32_t defaultReply_ = 1;
};

// The back end's instance while there is one.
extern CMemoryCardREV* g_pMCInstance;
