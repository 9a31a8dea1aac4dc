/*
 * Gives Message its pool storage, copying and evaluation. Evaluation raises the message first and
 * then, when a pose buffer is given, lets the predecessor write it; without a buffer only the
 * message is raised.
 */
#include "anim/Message.h"

#include "anim/PoolAllocator.h"
#include "core/Print.h"

namespace ORVO::Character {

namespace AllocatorMessage {
constexpr char name[] = "Pool (Message)";
constexpr uint32_t size = 64 * sizeof(Message);
PoolAllocator& g_allocator = PoolAllocator::ForRun(name, size);
}  // namespace AllocatorMessage

void* Message::operator new(std::size_t size) noexcept {
  return AllocatorMessage::g_allocator.Alloc(static_cast<uint32_t>(size));
}
void Message::operator delete(void* block) noexcept { AllocatorMessage::g_allocator.Free(block); }

ORVO::Resource::Pointer<Message> Message::Create() { return ORVO::Resource::Pointer<Message>(new Message); }

Message::Message(const Message& other) : Task(other), m_fired(other.m_fired) {
  if (other.m_predecessor) m_predecessor = other.m_predecessor->Clone();
}

ORVO::Anim::Pose::TaskPointer Message::Clone() { return ORVO::Anim::Pose::TaskPointer(new Message(*this)); }

void Message::EvalPose(float, float* pose) {
  HandleMessage();
  if (pose != nullptr && m_predecessor) m_predecessor->Evaluate(0.0f, pose);
}

bool Message::WritesEveryJoint(const SkeletonData* skeleton) const {
  // Without a predecessor no joint is written, so the answer is false.
  return m_predecessor && m_predecessor->WritesEveryJoint(skeleton);
}

void Message::HandleMessage() {
  if (m_fired) return;
  // Set before the call, so an evaluation nested in the message callback finds it set and does not
  // raise the message again.
  m_fired = true;
  Task::HandleMessage();
}

void Message::Dump(unsigned int indent) {
  DumpPrefix(indent);
  SysPrintMsg("Message\n");
  if (m_predecessor) m_predecessor->Dump(indent + 1);
}

}  // namespace ORVO::Character
