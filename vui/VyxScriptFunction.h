#pragma once
// Script function values: a function defined by DefineFunction or DefineFunction2
// (or a code block the clip layer wraps), with where it was defined (movie, owner
// clip, the owner's movie root, the enclosing call's activation object and the
// constant pool in effect), its parameters and body. Main thread only.

#include <cstdint>

#include "vui/VyxActionInterpreter.h"

class VyxScriptFunction : public VyxObject {
 public:
  enum class Form : uint8_t { kFunction1, kFunction2, kCodeBlock };

  // From the DefineFunction(2) record at recordOffset of the movie's block; parent:
  // the function whose code is running, or null.
  static VyxScriptFunction* Define(Form form, VyxMovieActions* movie, uint32_t recordOffset, VyxScriptFunction* parent,
                                   VyxValue* owner);
  static VyxScriptFunction* FromCodeBlock(VyxMovieActions* movie, uint32_t code, uint32_t size,
                                          const VyxConstantPool& pool, const char* name, VyxValue* owner,
                                          VyxScriptFunction* parent);
  VyxScriptFunction* Duplicate(VyxValue* owner);

  const char* GetName() const;
  uint32_t GetNumArguments() const { return parameterCount; }
  void SetupBeforeExecution(VyxActionInterpreter& vm, VyxValue* thisObject);
  void SetArgument(VyxActionInterpreter& vm, VyxValue* value, uint32_t index);
  void CleanupAfterExecution(VyxActionInterpreter& vm);
  void CreatingNestedFunction(VyxActionInterpreter& vm) { vm.EnsureActivation(this); }

  void PreDestroy() override { movie = nullptr; }
  void DestroyGCPointers() override;
  void RegisterReferences(VyxMarkStack& marks) override;

  Form form = Form::kFunction1;
  VyxMovieActions* movie = nullptr;
  uint32_t record = 0;
  uint32_t bodyOffset = 0;
  uint32_t bodySize = 0;
  uint32_t parameterCount = 0;
  uint16_t flags = 0;
  const char* codeBlockName = nullptr;
  VyxConstantPool pool;
  VyxValue* owner = nullptr;          // counted
  VyxValue* root = nullptr;           // counted; its zombie count is raised
  VyxValue* capturedScope = nullptr;  // counted
  uint16_t sizeHint = 0;

 private:
  VyxScriptFunction() : VyxObject(kVyxKindScriptFunction) {}
  void Bind(VyxMovieActions* movie, VyxValue* owner, VyxValue* scope);

  // Saved across one call.
  struct CallState {
    VyxFrameStack* activation;
    VyxSavedFrame registers;
  };
  CallState state_{};
};
