// Pictures of the map drawn before, by directory and size: showing a
// directory again (back from a look into one of its subdirectories) copies
// its picture instead of drawing tens of thousands of tiles anew. As many
// are kept as `keptPixels` hold, the newest first.
export function createPictures(keptPixels) {
  const pictures = new Map();
  return {
    find: (key) => pictures.get(key),
    // Keeps a copy of `canvas` and what goes with it (`state`).
    keep(key, canvas, state) {
      const copy = document.createElement('canvas');
      copy.width = canvas.width;
      copy.height = canvas.height;
      copy.getContext('2d').drawImage(canvas, 0, 0);
      pictures.delete(key);
      pictures.set(key, Object.assign({ copy }, state));
      let pixels = 0;
      for (const picture of pictures.values()) pixels += picture.copy.width * picture.copy.height;
      for (const [oldest, picture] of pictures) {
        if (pixels <= keptPixels || oldest === key) break;
        pixels -= picture.copy.width * picture.copy.height;
        pictures.delete(oldest);
      }
    },
  };
}
