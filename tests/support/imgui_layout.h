// Layout faults read from a rendered Dear ImGui frame's draw data: text covered by a shape
// drawn after it, text running past the region that clips it, and text touching the edge of
// the shape it sits on (a button label wider than its button). Text is found as the font's
// glyph quads, shapes as filled primitives in the white-pixel colour (a stroke covers little
// of its bounding box and is not counted). Rows scrolled out of view vertically are fine; only
// what is visible counts.
#pragma once
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "imgui.h"
#include "imgui_internal.h"

namespace layouttest {

struct Box {
  float x0, y0, x1, y1;
  bool empty() const { return !(x1 > x0 && y1 > y0); }
  float area() const { return empty() ? 0.0f : (x1 - x0) * (y1 - y0); }
  Box cut(const Box &o) const {
    return {x0 > o.x0 ? x0 : o.x0, y0 > o.y0 ? y0 : o.y0, x1 < o.x1 ? x1 : o.x1, y1 < o.y1 ? y1 : o.y1};
  }
  bool holds(float x, float y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

struct Piece {
  Box box, clip;
  int list;   // index in the draw data
  int order;  // drawing order within all lists
  bool glyph;
  ImU32 col;  // the first vertex's colour
};

inline Box clip_box(const ImVec4 &c) { return {c.x, c.y, c.z, c.w}; }

// The glyphs and the filled shapes of every list, in drawing order.
inline std::vector<Piece> pieces(const ImDrawData *data) {
  std::vector<Piece> out;
  if (!data) return out;
  int order = 0;
  for (int l = 0; l < data->CmdListsCount; l++) {
    const ImDrawList *dl = data->CmdLists[l];
    const ImVec2 white = dl->_Data->TexUvWhitePixel;
    for (const ImDrawCmd &cmd : dl->CmdBuffer) {
      if (cmd.UserCallback) continue;
      const ImDrawIdx *idx = dl->IdxBuffer.Data + cmd.IdxOffset;
      const ImDrawVert *vtx = dl->VtxBuffer.Data + cmd.VtxOffset;
      unsigned i = 0;
      while (i + 3 <= cmd.ElemCount) {
        // One primitive: the triangles until one uses only vertices above all seen so far.
        unsigned lo = idx[i], hi = idx[i];
        unsigned j = i;
        float tri_area = 0.0f;
        Box b = {1e30f, 1e30f, -1e30f, -1e30f};
        while (j + 3 <= cmd.ElemCount) {
          unsigned a = idx[j], c = idx[j + 1], d = idx[j + 2];
          unsigned mn = a < c ? (a < d ? a : d) : (c < d ? c : d);
          if (j > i && mn > hi) break;
          for (unsigned v : {a, c, d}) {
            if (v > hi) hi = v;
            if (v < lo) lo = v;
            const ImVec2 p = vtx[v].pos;
            if (p.x < b.x0) b.x0 = p.x;
            if (p.y < b.y0) b.y0 = p.y;
            if (p.x > b.x1) b.x1 = p.x;
            if (p.y > b.y1) b.y1 = p.y;
          }
          const ImVec2 p = vtx[a].pos, q = vtx[c].pos, r = vtx[d].pos;
          const float cross = (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
          tri_area += (cross < 0 ? -cross : cross) * 0.5f;
          j += 3;
        }
        const ImDrawVert &first = vtx[lo];
        const bool white_uv = first.uv.x == white.x && first.uv.y == white.y;
        const float alpha = (float)((first.col >> IM_COL32_A_SHIFT) & 0xFF) / 255.0f;
        // A glyph: an upright quad, corners in the font's order, its texture rectangle upright.
        const ImDrawVert *q = vtx + lo;
        const bool quad = j - i == 6 && hi - lo == 3 && q[0].pos.y == q[1].pos.y &&
                          q[1].pos.x == q[2].pos.x && q[2].pos.y == q[3].pos.y &&
                          q[0].pos.x == q[3].pos.x && q[0].uv.y == q[1].uv.y && q[0].uv.x == q[3].uv.x &&
                          q[0].uv.x < q[1].uv.x && q[0].uv.y < q[3].uv.y;
        Piece piece = {b, clip_box(cmd.ClipRect), l, order++, false, first.col};
        if (!white_uv && quad && alpha > 0.0f) {
          piece.glyph = true;
          out.push_back(piece);
        } else if (white_uv && alpha >= 0.3f && b.x1 - b.x0 >= 4.0f && b.y1 - b.y0 >= 4.0f &&
                   tri_area >= 0.7f * b.area()) {
          out.push_back(piece);
        }
        i = j;
      }
    }
  }
  return out;
}

inline std::string describe(const char *what, const Box &g, const ImDrawData *data, int list) {
  char text[256];
  const char *owner = data->CmdLists[list]->_OwnerName;
  snprintf(text, sizeof text, "%s: glyph at (%.0f,%.0f)-(%.0f,%.0f) in %s", what, g.x0, g.y0, g.x1, g.y1,
           owner ? owner : "?");
  return text;
}

// Whether two lists belong to one top-level window ("root/child/..." names).
inline bool same_root(const ImDrawData *data, int a, int b) {
  const char *x = data->CmdLists[a]->_OwnerName, *y = data->CmdLists[b]->_OwnerName;
  if (!x || !y) return x == y;
  const char *xs = strchr(x, '/'), *ys = strchr(y, '/');
  const size_t xn = xs ? (size_t)(xs - x) : strlen(x), yn = ys ? (size_t)(ys - y) : strlen(y);
  return xn == yn && strncmp(x, y, xn) == 0;
}

// Every fault of the frame, one line each; empty when the text fits.
inline std::vector<std::string> faults(const ImDrawData *data) {
  std::vector<std::string> out;
  const std::vector<Piece> all = pieces(data);
  for (const Piece &g : all) {
    if (!g.glyph) continue;
    const Box seen = g.box.cut(g.clip);
    if (seen.empty()) continue;  // scrolled away or culled
    // Cut at the side by the region it is drawn in.
    if (g.box.x0 < g.clip.x0 - 0.5f || g.box.x1 > g.clip.x1 + 0.5f) {
      out.push_back(describe("runs past its region", g.box, data, g.list));
      continue;
    }
    const Piece *under = nullptr;
    for (const Piece &s : all) {
      if (s.glyph) continue;
      if (s.order > g.order) {
        // Only shapes of the same window and its child regions: a popup covers what is behind.
        if (!same_root(data, s.list, g.list)) continue;
        // A shape drawn later over the visible glyph hides it.
        const Box hidden = seen.cut(s.box).cut(s.clip);
        if (hidden.area() > 1.0f) {
          const char *owner = data->CmdLists[s.list]->_OwnerName;
          char by[200];
          snprintf(by, sizeof by, " by (%.0f,%.0f)-(%.0f,%.0f) in %s", s.box.x0, s.box.y0, s.box.x1, s.box.y1,
                   owner ? owner : "?");
          out.push_back(describe("covered by a later shape", g.box, data, g.list) + by);
          under = nullptr;
          break;
        }
      } else if (s.list == g.list && s.box.holds((g.box.x0 + g.box.x1) / 2, (g.box.y0 + g.box.y1) / 2) &&
                 (!under || s.box.area() <= under->box.area())) {
        under = &s;
      }
    }
    // Inside the shape it sits on, clear of its left and right edges.
    if (under && (g.box.x0 < under->box.x0 + 2.0f || g.box.x1 > under->box.x1 - 2.0f))
      out.push_back(describe("touches the edge of its shape", g.box, data, g.list));
  }
  return out;
}

// The faults one a line, for a test's failure message.
inline std::string joined(const std::vector<std::string> &lines) {
  std::string out;
  for (const std::string &l : lines) out += l + "\n";
  return out;
}

}  // namespace layouttest
