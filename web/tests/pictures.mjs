// Reading screenshots (PNG, at CSS pixel scale) in a plain page of the test's own: the
// free tiles of the board and their pictures, and simple measures of regions.

// Runs in the lab page: decodes the PNGs into pixel arrays and hands them to `body`.
async function withPixels(lab, pngs, body, argument) {
  return lab.evaluate(async ([sources, code, arg]) => {
    const decode = async (b64) => {
      const img = new Image();
      img.src = 'data:image/png;base64,' + b64;
      await img.decode();
      const canvas = document.createElement('canvas');
      canvas.width = img.width;
      canvas.height = img.height;
      const g = canvas.getContext('2d', { willReadFrequently: true });
      g.drawImage(img, 0, 0);
      return { width: img.width, height: img.height, data: g.getImageData(0, 0, img.width, img.height).data };
    };
    const pictures = [];
    for (const s of sources) pictures.push(await decode(s));
    return (0, eval)(code)(pictures, arg);
  }, [pngs.map((p) => p.toString('base64')), body.toString(), argument]);
}

// The free tiles: faces of the free tiles' cream (the blocked ones are greyed), found as
// connected regions of a tile's size, each with a small thumbnail of its picture; the
// pairs of free tiles whose pictures match, closest first; and every pair of free tiles,
// likeliest first (some pictures are drawn in variants that no thumbnail matches).
// `scale` is the size of the game's picture against a 390 x 844 phone's.
export function analyseBoard(lab, png, scale = 1) {
  return withPixels(lab, [png], ([p], scale) => {
    const { width, height, data } = p;
    const cream = (i) => data[i] >= 245 && data[i + 1] >= 238 && data[i + 2] >= 212 && data[i + 2] <= data[i] - 12;
    const seen = new Uint8Array(width * height);
    const tiles = [];
    for (let start = 0; start < width * height; ++start) {
      if (seen[start] || !cream(start * 4)) continue;
      let minX = width, minY = height, maxX = 0, maxY = 0, area = 0;
      const stack = [start];
      seen[start] = 1;
      while (stack.length) {
        const at = stack.pop();
        const x = at % width, y = (at - x) / width;
        ++area;
        minX = Math.min(minX, x); maxX = Math.max(maxX, x); minY = Math.min(minY, y); maxY = Math.max(maxY, y);
        for (const next of [at - 1, at + 1, at - width, at + width]) {
          if (next < 0 || next >= width * height || seen[next]) continue;
          if (Math.abs((next % width) - x) > 1) continue;
          if (!cream(next * 4)) continue;
          seen[next] = 1;
          stack.push(next);
        }
      }
      const wide = maxX - minX + 1, h0 = maxY - minY + 1;
      // Tiles side by side may touch: a region as wide as several is cut into tiles.
      const across = wide > 62 * scale ? Math.round((wide + 6 * scale) / (53.5 * scale)) : 1;
      for (let k = 0; k < across; ++k) {
      const left = Math.round(minX + (k * (wide + 6 * scale)) / across);
      const w = across > 1 ? Math.round((wide + 6 * scale) / across - 6 * scale) : wide;
      // A tile's face, or its upper part where a wide picture cuts the face in two: as
      // wide as a tile (the cards of the props below the board are wider) and mostly
      // cream. Its lower part, inside a face found before it, is left out.
      if (w < 30 * scale || w > 50 * scale || h0 < 25 * scale || h0 > 75 * scale || area < wide * h0 * 0.15) continue;
      const h = Math.round(w * 1.25);
      if (tiles.some((t) => left >= t.left - 4 && left <= t.left + t.w && minY > t.top && minY <= t.top + t.h)) continue;
      // The picture's own box (what is not the face's cream inside the face), so that the
      // same picture compares alike wherever its face was cut, then 6 x 6 mean colours of it.
      let px0 = Infinity, py0 = Infinity, px1 = -1, py1 = -1;
      for (let y = minY + 3; y < Math.min(height, minY + h - 3); ++y) {
        for (let x = left + 3; x < Math.min(width, left + w - 3); ++x) {
          const i = (y * width + x) * 4;
          // Far from the face's colour: the picture, not the face's own shading.
          if (Math.abs(data[i] - 253) + Math.abs(data[i + 1] - 248) + Math.abs(data[i + 2] - 232) < 90) continue;
          px0 = Math.min(px0, x); px1 = Math.max(px1, x); py0 = Math.min(py0, y); py1 = Math.max(py1, y);
        }
      }
      if (px1 < 0 || px1 - px0 < 20 || py1 - py0 < 20) continue;  // no whole picture here
      const pw = px1 - px0 + 1, ph = py1 - py0 + 1;
      const thumb = [pw, ph];
      for (let gy = 0; gy < 6; ++gy) {
        for (let gx = 0; gx < 6; ++gx) {
          const x0 = Math.floor(px0 + pw * gx / 6), x1 = Math.floor(px0 + pw * (gx + 1) / 6);
          const y0 = Math.floor(py0 + ph * gy / 6), y1 = Math.floor(py0 + ph * (gy + 1) / 6);
          const sum = [0, 0, 0];
          let n = 0;
          for (let y = y0; y < Math.max(y1, y0 + 1); ++y) {
            for (let x = x0; x < Math.max(x1, x0 + 1); ++x) {
              const i = (y * width + x) * 4;
              sum[0] += data[i]; sum[1] += data[i + 1]; sum[2] += data[i + 2]; ++n;
            }
          }
          thumb.push(sum[0] / n, sum[1] / n, sum[2] / n);
        }
      }
      tiles.push({ x: Math.round(left + w / 2), y: Math.round(minY + h / 2), left: left, top: minY, w, h, thumb });
      }
    }
    const distance = (a, b) => a.thumb.reduce((s, v, i) => s + Math.abs(v - b.thumb[i]), 0) / a.thumb.length;
    const all = [];
    for (let i = 0; i < tiles.length; ++i) {
      for (let j = i + 1; j < tiles.length; ++j) all.push([tiles[i], tiles[j], distance(tiles[i], tiles[j])]);
    }
    all.sort((a, b) => a[2] - b[2]);
    const places = (list) => list.map(([a, b]) => [{ x: a.x, y: a.y }, { x: b.x, y: b.y }]);
    return { tiles: tiles.map(({ x, y, w, h }) => ({ x, y, w, h })), pairs: places(all.filter((p) => p[2] < 8)), likeliest: places(all) };
  }, scale);
}

// The mean difference of two pictures per colour channel (0-255), over [x, y, w, h] or all.
export function meanDifference(lab, a, b, region) {
  return withPixels(lab, [a, b], ([p, q], r) => {
    const [x0, y0, w, h] = r || [0, 0, Math.min(p.width, q.width), Math.min(p.height, q.height)];
    let sum = 0, n = 0;
    for (let y = y0; y < y0 + h; ++y) {
      for (let x = x0; x < x0 + w; ++x) {
        const i = (y * p.width + x) * 4, j = (y * q.width + x) * 4;
        for (let c = 0; c < 3; ++c) sum += Math.abs(p.data[i + c] - q.data[j + c]);
        n += 3;
      }
    }
    return sum / n;
  }, region || null);
}

// The mean brightness (0-255) of a region.
export function regionBrightness(lab, png, x, y, w, h) {
  return withPixels(lab, [png], ([p], [x0, y0, rw, rh]) => {
    let sum = 0, n = 0;
    for (let yy = y0; yy < y0 + rh; ++yy) {
      for (let xx = x0; xx < x0 + rw; ++xx) {
        const i = (yy * p.width + xx) * 4;
        sum += (p.data[i] + p.data[i + 1] + p.data[i + 2]) / 3;
        ++n;
      }
    }
    return sum / n;
  }, [x, y, w, h]);
}

// Where two pictures differ by more than `threshold` in a channel, within [x, y, w, h]:
// the bounding box and the count of such pixels (what moved between two screenshots).
export function movingRegion(lab, a, b, region, threshold = 40) {
  return withPixels(lab, [a, b], ([p, q], [[x0, y0, w, h], limit]) => {
    let minX = Infinity, minY = Infinity, maxX = -1, maxY = -1, count = 0;
    for (let y = y0; y < y0 + h; ++y) {
      for (let x = x0; x < x0 + w; ++x) {
        const i = (y * p.width + x) * 4;
        if (Math.max(Math.abs(p.data[i] - q.data[i]), Math.abs(p.data[i + 1] - q.data[i + 1]),
                     Math.abs(p.data[i + 2] - q.data[i + 2])) > limit) {
          ++count;
          minX = Math.min(minX, x); maxX = Math.max(maxX, x); minY = Math.min(minY, y); maxY = Math.max(maxY, y);
        }
      }
    }
    return count ? { count, x: (minX + maxX) / 2, y: (minY + maxY) / 2, w: maxX - minX + 1, h: maxY - minY + 1 } : { count: 0 };
  }, [region, threshold]);
}
