// The image section of the global page API (window.__SHELL__.image).
;(function (parts) {
  if (!parts) {
    return
  }
  const { Resource, invoke } = parts.shared

  // Images: RGBA pixels held by the shell under a resource id.
  function byteArray(bytes) {
    return Array.from(bytes instanceof ArrayBuffer ? new Uint8Array(bytes) : bytes)
  }

  // The form an image argument takes in a command: an Image's id, or pixels, bytes or a path
  // (the shell accepts only the first two; it decodes no bytes or files).
  function transformImage(image) {
    if (image === null || image === undefined) {
      return null
    }
    if (typeof image === 'string' || typeof image === 'number') {
      return image
    }
    if (image instanceof Image) {
      return image.rid
    }
    if (image instanceof ArrayBuffer || ArrayBuffer.isView(image) || Array.isArray(image)) {
      return byteArray(image)
    }
    if (typeof image === 'object' && 'rgba' in image) {
      return { rgba: byteArray(image.rgba), width: image.width, height: image.height }
    }
    return image
  }

  // Bytes go as the call's body, where a JSON array of numbers would take about four times the
  // room (a 2048 x 2048 icon: 16 MiB against 60); the size goes in a header, as JSON with every
  // character outside ASCII escaped, so that any value reaches the shell's argument checks.
  function pixelBytes(rgba) {
    if (rgba instanceof ArrayBuffer) {
      return new Uint8Array(rgba)
    }
    if (rgba instanceof Uint8Array || rgba instanceof Uint8ClampedArray) {
      return new Uint8Array(rgba.buffer, rgba.byteOffset, rgba.byteLength)
    }
    return null
  }
  function asciiJson(value) {
    return JSON.stringify(value).replace(
      /[\u007f-\uffff]/g,
      (c) => '\\u' + c.charCodeAt(0).toString(16).padStart(4, '0')
    )
  }

  class Image extends Resource {
    static async new(rgba, width, height) {
      const bytes = pixelBytes(rgba)
      const rid =
        bytes === null
          ? await invoke('plugin:image|new', { rgba: byteArray(rgba), width, height })
          : await invoke('plugin:image|new', bytes, {
            headers: { 'Shell-Image-Size': asciiJson({ width, height }) }
          })
      return new Image(rid)
    }

    static async fromBytes(bytes) {
      const rid = await invoke('plugin:image|from_bytes', { bytes: transformImage(bytes) })
      return new Image(rid)
    }

    static async fromPath(path) {
      const rid = await invoke('plugin:image|from_path', { path })
      return new Image(rid)
    }

    async rgba() {
      const bytes = await invoke('plugin:image|rgba', { rid: this.rid })
      return new Uint8Array(bytes)
    }

    async size() {
      return invoke('plugin:image|size', { rid: this.rid })
    }
  }

  const image = Object.freeze({ Image, transformImage })

  parts.namespaces.image = image
})(window.__SHELL_API_PARTS__)
