// The execute buffers: one per texture page, one for untextured and one for flat translucent
// ("solid") polygons. Emitters append vertices and triangle records to the current page's buffer;
// a buffer is executed when it fills and when the frame is presented.
#pragma once

#include <cstdint>

#include "host/display.h"

constexpr uint32_t EXECUTE_BUFFER_COUNT = 22;  // 20 pages, untextured, solid

// The layout of every buffer.
constexpr uint32_t ExecuteBufferSize = 19936;
constexpr uint32_t BATCH_VERTICES = 550;                                        // the vertex area
constexpr uint32_t VERTEX_AREA_SIZE = BATCH_VERTICES * sizeof(host::TLVertex);  // 17600
constexpr uint32_t BATCH_TRIANGLES = 283;  // room behind the TRIANGLE header, with EXIT
constexpr uint32_t BATCH_STATES = 5;
// An emitter that checks after appending flushes above this many vertices ...
constexpr uint32_t FLUSH_AFTER_VERTICES = 546;
// ... and one that checks before appending flushes above this many.
constexpr uint32_t FLUSH_BEFORE_VERTICES = 540;

// The buffers as parallel tables indexed by buffer number.
struct ExecuteBufferTables {
    host::ExecBuffer* Buffer[EXECUTE_BUFFER_COUNT];
    uint8_t* VertexBase[EXECUTE_BUFFER_COUNT];          // the locked data: the vertex area
    uint8_t* InstructionBase[EXECUTE_BUFFER_COUNT];     // VertexBase + 17600
    uint8_t* InstructionEnd[EXECUTE_BUFFER_COUNT];      // behind EXIT once written
    uint32_t* VertexCount[EXECUTE_BUFFER_COUNT];        // the PROCESSVERTICES count: the batch
    uint16_t* TriangleCount[EXECUTE_BUFFER_COUNT];      // the TRIANGLE instruction's count
    host::TLVertex* VertexWrite[EXECUTE_BUFFER_COUNT];  // null: the buffer takes no vertices
    host::TriangleRecord* TriangleWrite[EXECUTE_BUFFER_COUNT];
};
extern ExecuteBufferTables ExecuteBuffer;

// Creates and prepares TexturePageCount + 2 buffers; InitGraphics calls it after the pages exist.
void CreateExecuteBuffers();
// Releases every buffer; CloseGraphics calls it.
void ReleaseExecuteBuffers();

// Executes the buffer's batch when it holds a vertex and empties it.
void ExecutePage(uint32_t buffer);
// What the emitters call when a buffer passes its limit.
void FlushExecuteBuffer(uint32_t buffer);
// Every texture page in page order (restoring lost page surfaces), then the untextured page and
// last the solid page. The frame present and the control loop after a race call it.
void FlushAllExecuteBuffers();

// 0 flat, 1 Gouraud for the texture pages' buffers from their next preparation on; other values
// change nothing.
void SetShadeMode(int32_t mode);

// The op-code names by op code, for DumpExecuteBuffer.
extern const char* const OpCodeNames[15];
// Prints each instruction of a stream (op-code name and count) up to the first EXIT, within
// length bytes, to the debug output.
void DumpExecuteBuffer(const uint8_t* instructions, uint32_t length);
