#pragma once
// The renderer's shaders: the four for RV32 frames and still images,
// compiled exactly as written here, the two for planar 4:2:0 frames, which
// put kPlanarSampling before their own text, and for the stitched sphere
// outside the seam band, where one lens has weight 0, fragments that read
// only the other (render/seam_partition.h).

namespace shaders {

inline constexpr const char* kPlainVertex =
    "uniform mat4 u_MMatrix;\n"
    "uniform mat4 u_PMatrix;\n"
    "attribute vec4 a_Position;\n"
    "attribute vec2 a_UV;\n"
    "varying vec2 v_UV;\n"
    "void main()\n"
    "{\n"
    "gl_Position = u_PMatrix * u_MMatrix * a_Position;\n"
    "v_UV = a_UV;\n"
    "}\n";

inline constexpr const char* kPlainFragment =
    "varying vec2 v_UV;\n"
    "uniform sampler2D sTexture;\n"
    "const float M_PI = 3.14159265358979;\n"
    "const float M_PI2 = M_PI/2.0;\n"
    "const float M_2PI = M_PI*2.0;\n"
    "void main()\n"
    "{\n"
    "gl_FragColor = texture2D(sTexture, v_UV);\n"
    "}\n";

inline constexpr const char* kStitchedVertex =
    "uniform mat4 u_MMatrix;\n"
    "uniform mat4 u_PMatrix;\n"
    "attribute vec4 a_Position;\n"
    "attribute vec2 a_UV;\n"
    "attribute vec2 a_UVB;\n"
    "varying vec2 v_UV;\n"
    "varying vec2 v_UVB;\n"
    "varying float v_pos_x;\n"
    "void main()\n"
    "{\n"
    "gl_Position = u_PMatrix * u_MMatrix * a_Position;\n"
    "v_pos_x = a_Position.x;\n"
    "v_UV = a_UV.xy;\n"
    "v_UVB = a_UVB.xy;\n"
    "}\n";

// Lens B fades in across the seam band |x| < 0.055 of the unit sphere.
inline constexpr const char* kStitchedFragment =
    "varying vec2 v_UV;\n"
    "varying vec2 v_UVB;\n"
    "varying float v_pos_x;\n"
    "uniform sampler2D sTexture;\n"
    "void main()\n"
    "{\n"
    "vec4 colA = texture2D(sTexture, v_UV);\n"
    "vec4 colB = texture2D(sTexture, v_UVB);\n"
    "colA.a = 1.0;\n"
    "colB.a = 1.0;\n"
    "float alpha = 0.5 - (v_pos_x / 0.11);\n"
    "if (alpha <= 0.0) {\n"
    "alpha = 0.0;\n"
    "} else if (alpha >= 1.0) {\n"
    "alpha = 1.0;\n"
    "}gl_FragColor = colB * alpha + colA * (1.0 - alpha);\n"
    "gl_FragColor.a = 0.0;\n"
    "}\n";

// Planar frames: Y' in a one-channel texture (unit 0), Cb and Cr in the
// luminance and alpha of a half-size one (unit 1, addressed by the same
// coordinates), turned into RGB after sampling. Each sample is clamped as
// an RGB texel would be before two lenses are blended.
inline constexpr const char* kPlanarSampling =
    "uniform sampler2D sTextureY;\n"
    "uniform sampler2D sTextureCbCr;\n"
    "uniform mat3 u_YuvToRgb;\n"
    "uniform vec3 u_YuvOffset;\n"
    "vec4 samplePicture(vec2 uv)\n"
    "{\n"
    "vec4 cbcr = texture2D(sTextureCbCr, uv);\n"
    "vec3 yuv = vec3(texture2D(sTextureY, uv).r, cbcr.r, cbcr.a);\n"
    "return vec4(clamp(u_YuvToRgb * (yuv - u_YuvOffset), 0.0, 1.0), 1.0);\n"
    "}\n";

inline constexpr const char* kPlanarPlainFragment =
    "varying vec2 v_UV;\n"
    "void main()\n"
    "{\n"
    "gl_FragColor = samplePicture(v_UV);\n"
    "}\n";

// The same seam band as kStitchedFragment.
inline constexpr const char* kPlanarStitchedFragment =
    "varying vec2 v_UV;\n"
    "varying vec2 v_UVB;\n"
    "varying float v_pos_x;\n"
    "void main()\n"
    "{\n"
    "float alpha = clamp(0.5 - (v_pos_x / 0.11), 0.0, 1.0);\n"
    "vec4 colour = samplePicture(v_UVB) * alpha + samplePicture(v_UV) * (1.0 - alpha);\n"
    "gl_FragColor = vec4(colour.rgb, 0.0);\n"
    "}\n";

// One lens alone, as kStitchedFragment and kPlanarStitchedFragment give it
// where the other's weight is 0.
inline constexpr const char* kLensAFragment =
    "varying vec2 v_UV;\n"
    "uniform sampler2D sTexture;\n"
    "void main()\n"
    "{\n"
    "gl_FragColor = vec4(texture2D(sTexture, v_UV).rgb, 0.0);\n"
    "}\n";
inline constexpr const char* kLensBFragment =
    "varying vec2 v_UVB;\n"
    "uniform sampler2D sTexture;\n"
    "void main()\n"
    "{\n"
    "gl_FragColor = vec4(texture2D(sTexture, v_UVB).rgb, 0.0);\n"
    "}\n";
inline constexpr const char* kPlanarLensAFragment =
    "varying vec2 v_UV;\n"
    "void main()\n"
    "{\n"
    "gl_FragColor = vec4(samplePicture(v_UV).rgb, 0.0);\n"
    "}\n";
inline constexpr const char* kPlanarLensBFragment =
    "varying vec2 v_UVB;\n"
    "void main()\n"
    "{\n"
    "gl_FragColor = vec4(samplePicture(v_UVB).rgb, 0.0);\n"
    "}\n";

}  // namespace shaders
