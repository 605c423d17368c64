#pragma once
// Shader override records for tests of the per-draw work: every step of the passes off until
// a test turns it on.
#include "records/override_records.h"

// Every register, stage and source of a record set to none, no texture check, no preset, and
// the stereo parameter texture bound whatever the texture check finds.
inline void ClearRecord(ShaderOverrideRecord& r) {
    for (int32_t* field :
         {&r.DefSampler, &r.DefViewSizeConst, &r.PresetConst1, &r.PresetConst2, &r.TexCounterReg,
          &r.GetMatrixFromReg, &r.MatrixReg, &r.GetMatrixFromReg1, &r.GetMatrixTexFromReg, &r.MatrixTexReg,
          &r.MatrixReg1, &r.GetSampler1FromReg, &r.Sampler1RTType, &r.S1TexW, &r.S1TexH, &r.Sampler2RTType,
          &r.S2TexW, &r.S2TexH, &r.GetSampler2FromReg, &r.GetSampler3FromReg, &r.SetSampler1ToReg,
          &r.SetSampler2ToReg, &r.SetSampler3ToReg, &r.FirstVertexPosReg, &r.FirstTexVertexPosReg,
          &r.MousePosReg, &r.GetConst1FromReg, &r.GetConst2FromReg, &r.GetConst3FromReg, &r.SetConst1ToReg,
          &r.SetConst2ToReg, &r.SetConst3ToReg, &r.DepthWRT, &r.DepthWReg, &r.PresIndex})
        *field = -1;
    r.CheckTexCRC = false;
    r.UseDefinedOnly = false;
}
