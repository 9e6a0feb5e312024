// The projection set-up (placeholder until the geometry library exists).
#pragma once

void SetProjection(float width, float height, float farZ, float distance, float nearZ);
