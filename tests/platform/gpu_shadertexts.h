#pragma once
// The shader texts the renderer generates, as fragments and whole texts.

namespace gputest
{
inline const char* const c_VsHeader = "vs_1_1\n\n";
inline const char* const c_VsDecl = "dcl_%s v%d\n";
inline const char* const c_VsPassPos = "mov r8, v0\nmov oPos, r8\n";
inline const char* const c_VsTransformPos = "m4x4 r8, v0, c[%d]\n";
inline const char* const c_VsSkinning = "; Skinning\nmov a0.x, v7.x\nmul r9, v1.x, c[a0.x + 0 + %d]\nmul r10, v1.x, c[a0.x + 1 + %d]\nmul r11, v1.x, c[a0.x + 2 + %d]\nmov a0.x, v7.y\nmad r9, v1.y, c[a0.x + 0 + %d], r9\nmad r10, v1.y, c[a0.x + 1 + %d], r10\nmad r11, v1.y, c[a0.x + 2 + %d], r11\nmov a0.x, v7.z\nmad r9, v1.z, c[a0.x + 0 + %d], r9\nmad r10, v1.z, c[a0.x + 1 + %d], r10\nmad r11, v1.z, c[a0.x + 2 + %d], r11\ndp4 r0.x, v0, r9\ndp4 r0.y, v0, r10\ndp4 r0.z, v0, r11\ndp3 r9.x, v2, r9\ndp3 r9.y, v2, r10\ndp3 r9.z, v2, r11\nm3x3 r1, r9, c[%d]\ndp3 r1.w, r1, r1\nrsq r1.w, r1.w\nmul r1, r1, r1.w\nsge r0.w, r0.x, r0.x\ndp4 oPos.x, r0, c[%d]\ndp4 oPos.y, r0, c[%d + 1]\ndp4 oPos.z, r0, c[%d + 2]\ndp4 r8.w, r0, c[%d + 3]\nmov oPos.w, r8.w\nmov r9, r0\ndp4 r0.x, r9, c[%d]\ndp4 r0.y, r9, c[%d + 1]\ndp4 r0.z, r9, c[%d + 2]\n";
inline const char* const c_VsAmbient = "; s_pszAmbientLight\nmov r2, c[%d]\n";
inline const char* const c_VsEyePos = "; s_pszTransformPosEye\nm4x4 r0, v0, c[%d]\n";
inline const char* const c_VsEyeNormal = "; s_pszTransformNormalEye\nm3x3 r1, v2, c[%d]\ndp3 r1.w, r1, r1\nrsq r1.w, r1.w\nmul r1, r1, r1.w\n";
inline const char* const c_VsLight1 = "; s_pszDirectionalLight\ndp3 r9.x, r1.xyz, c[%d]\nmax r9.x, r9, c[%d].x\nmad r2, r9.x, c[%d], r2\n";
inline const char* const c_VsLight2 = "; s_pszAttenuatedDirectionalLight\nsub r9, c[%d], r0.xyz\ndp3 r9.w, r9, r9\nrsq r9.w, r9.w\nrcp r9.w, r9.w\nsub r9.w, c[%d].x, r9.w\nmul r9.w, r9.w, c[%d].y\ndp3 r9.x, r1, c[%d]\nmax r9.xw, r9.xw, c[%d].x\nmin r9.xw, r9.xw, c[%d].y\nmul r10, c[%d], r9.w\nmad r2, r9.x, r10, r2\n";
inline const char* const c_VsLight3 = "; s_pszOmniLight\nsub r10, c[%d], r0.xyz\ndp3 r10.w, r10, r10\nrsq r10.w, r10.w\nrcp r9.w, r10.w\nmul r10, r10, r10.w\nsub r9, c[%d].x, r9.w\nmul r9, r9.w, c[%d].y\ndp3 r9.x, r1, r10\nmax r9.xw, r9.xw, c[%d].x\nmin r9.xw, r9.xw, c[%d].y\nmul r10, r9.w, c[%d]\nmad r2, r9.x, r10, r2\n";
inline const char* const c_VsLight4 = "; s_pszSpotLight\nsub r10, c[%d], r0.xyz\ndp3 r10.w, r10, r10\nrsq r10.w, r10.w\nrcp r9.w, r10.w\nmul r10, r10, r10.w\nsub r9.w, c[%d].x, r9.w\nmul r9.w, r9.w, c[%d].y\ndp3 r9.y, r10, c[%d]\nsub r9.y, r9.y, c[%d].z\nmul r9.y, r9.y, c[%d].w\ndp3 r9.x, r1, c[%d]\nmax r9.xyw, r9.xyw, c[%d].x\nmin r9.xyw, r9.xyw, c[%d].y\nmul r10, r9.y, c[%d]\nmul r10, r9.w, r10\nmad r2, r9.x, r10, r2\n";
inline const char* const c_VsOutLight = "; s_pszOutputDiffuseLighting\nmov oD0, r2\n";
inline const char* const c_VsCopyColour = "mov oD%d, v%d\n";
inline const char* const c_VsShadowMap = "; s_pszTransformTexShadowMap\ndp4 oT0.x, v0, c[%d]\ndp4 oT0.y, v0, c[%d + 1]\ndp4 r6.z, v0, c[%d + 2]\ndp4 r6.w, v0, c[%d + 3]\nmov oT0.z, r6.z\nmax oT0.w, r6.w, c[%d].x\nmax r6.z, r6.z, -r6.z\nsub oD0, c[%d].y, r6.z\n";
inline const char* const c_VsTexTransform = "dp3 oT%d.x, v%d.xyw, c[%d + 0]\ndp3 oT%d.y, v%d.xyw, c[%d + 1]\n";
inline const char* const c_VsCopyTex = "mov oT%d, v%d\n";
inline const char* const c_VsChrome = "; s_pszTexGenChrome\ndp4 oT%d.x, v2, c[%d]\ndp4 oT%d.y, v2, c[%d + 1]\n";
inline const char* const c_VsDepthOffset = "m4x4 r9, v0, c[%d]\ndp3 r10.w, r9, r9\nrsq r10.w, r10.w\nmul r11, r9, r10.w\nmul r10,r11, c[%d].z\nadd r0.xyz, r9, r10\nmov r0.w, r9.w\nm4x4 oPos, r0, c[%d]\n";
inline const char* const c_VsFogA = "m4x4 r7, v0, c[%d]\nsub r6.w, c[%d].y, r7.z\nmul r6.w, r6.w, c[%d].w\nmax r6.w, r6.w, c[%d].x\nmin r6.w, r6.w, c[%d].y\nsub r6.w, c[%d].y, r6.w\nmul oFog, r6.w, c[%d].z\n";
inline const char* const c_VsFogB = "m4x4 r7, v0, c[%d]\nsub r6.w, c[%d].y, r7.z\nmul r6.w, r6.w, c[%d].w\nmax r6.w, r6.w, c[%d].x\nmin r6.w, r6.w, c[%d].y\nmul r6.w, r6.w, c[%d].z\nsub r6.w, c[%d].z, r6.w\nsub oFog, c[%d].y, r6.w\n";
inline const char* const c_VsOutPos = "mov oPos, r8\n";
inline const char* const c_VsPointSize = "dp3 r0, r0, r0\nrsq r0.x, r0.x\nmul r0.x, r0.x, v%d.x\nmin oPts, r0.x, c[%d].x\n";
inline const char* const c_VsTrailer = "\n";
inline const char* const c_VsWater = "dcl_position v0\ndcl_normal v2\ndcl_color0 v3\ndcl_texcoord0 v9\nmov r1,v2\ndp3 r2.w,r1,r1\nrsq r2.w,r2.w\nmul r2,r1,r2.w\nmul r2,r2,r2\nmul r2,r2,r2\nmul r2,r2,r2\nsge r1,r1,r1\nsub r2,r1,r2\nmov oT0,r2.zzzz\nmov oD0, c[14]\nm4x4 r0,v0,c[4]\nmov r11.z,r0.z\ndp3 r3.w,r0,r0\nrsq r3.w,r3.w\nmul r3,r0,r3.w\nm4x4 r1,v2, c[8]\ndp3 r2.w,r1,r1\nrsq r2.w,r2.w\nmul r2,r1,r2.w\ndp3 r4.x,r3.xyz,r2.xyz\nmul r4.y,r4.x,r4.x\nsge r1,r1,r1\nsub r4.y,r1,r4\nmul r4.z,c[12].y,r4.y\nsub r4.z,r1,r4\nrsq r4.w,r4.z\nrcp r4.y,r4.w\nmul r5.xyz,c[12].x,r3.xyz\nmad r6.x,c[12].x,r4.x,r4.y\nmul r7.xyz,r6.xxx,r2.xyz\nsub r8.xyz,r5.xyz,r7.xyz\ndp3 r1.w,r8.xyz,r8.xyz\nrsq r1.w,r1.w\nmul r8.xyz,r8.xyz,r1.w\nsub r9.xy,r8.xy,r3.xy\nmul r10.xy,r9.xy,c[12].zw\nmin r11.z,r11.z,c[13].w\nadd r11.z,r11.z,c[13].z\nmul r10.xy,r10.xy,r11.z\nm4x4 r2, v0 , c[0]\nmov oPos, r2\nmov r0.zw, r2.w\nrcp r2.w, r2.w\nmul r0.xy, r2, r2.w\nmad r0.x, r0.x, c[16].z, c[16].z\nmad r0.y, r0.y, -c[16].z, c[16].z\nmul r0.xy, r0.xy, r0.w\nmov oT1,r0\nadd oT2,r0,r10.xy\nmul r11.xy,r10.xy,c[13].x\nadd oT3,r0,r11.xy\n";
inline const char* const c_PixelTexts[] = {
    "ps.1.1\ntex t0\nmul_x2 r0.rgb, v0, t0\n+mul r0.a, v0, t0\n",
    "ps.1.1\ntex t0\ntex t1\ntex t2\ntex t3\nmul r0, c0, t0\nmad r0, c1, t1, r0\nmad r0, c2, t2, r0\nmad r0, c3, t3, r0\n",
    "ps.1.1\ntex t0\nmov r0.rgb, v0\nmul r0.a, v0, t0\n",
    "ps.1.1\ntex t0\nmul r0.rgb, t0, v0\nmov r0.a, v0\n",
    "ps.1.1\ntex t0\nmov r0, t0\nmov r0.a, v0.a\n",
    "ps.1.1\ntex t0\ntex t1\nmov r0.rgb, t0\nmov_sat r0.a, t0.a\nmov r1, t1\nmul_x2 r0.rgb, r0, v0\nmul_x2 r1.rgb, r1, c0\nlrp r0, r0.a, r1, r0\n",
    "ps.1.1\ndef c0, 0.0f, 0.0f, 0.0f, 0.1f ; specular coefficient stored in c0.a\ndef c1, 0.0f, 0.0f, 0.0f, 0.085f ; constant coefficient stored in c1.a\ndef c2, 1.0f, 1.0f, 1.0f, 1.0f  ; constant 1\n; source textures\ntexcoord t0\ntex t1\ntex t2\ntex t3\n; if fetching above water texels,\n; use non-perturbed UVs\nlrp_sat r1,t2.a,t2,t3\nlrp r1,r1.a,r1,t1\n; blend water constant color with texel color\nlrp r1,c1.a,v0,r1\n; blend specular with current color\nlrp r0,c0.a,t0,r1\nmov r0.a,c2.a\n",
    "ps.1.1\n; use c7 as a constant color\nmov r0,c7\n",
    "ps.1.1\ntex t0\ntex t1\nmul_x2 r0, c0, t0\nmul_x2 r1, c0, t1\nadd r0, r0, r1\n",
};
} // namespace gputest
