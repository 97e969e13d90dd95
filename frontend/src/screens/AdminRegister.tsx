import Placeholder from "./Placeholder";

export default function AdminRegister() {
  return <Placeholder name="AdminRegister" />;
}
